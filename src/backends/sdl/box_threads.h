// Threads that run beside a message box. SDL shows a box in a process that
// it forks, and a fork copies only the thread that forks, with every lock as
// it is at that moment: a lock that another of our threads held then (the
// allocator's under AddressSanitizer, Xlib's) stays taken in the box's
// process for ever, and the box hangs. So a box thread is running before the
// box is asked for, and it works only while it holds `box_work()`, which a
// fork takes first; it waits without it. Part of the SDL backend.
#pragma once

#include <functional>
#include <mutex>
#include <thread>

namespace sdl {

// Starts `body` on a thread of its own and returns once that thread runs it.
std::thread start_box_thread(std::function<void()> body);

// Held while a box thread works; a fork waits until none does.
std::unique_lock<std::mutex> box_work();

}  // namespace sdl

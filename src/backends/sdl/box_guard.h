// A message box's process under the program's control. SDL shows a box in a
// process that it forks (and waits for, whatever signal comes); that process
// also holds the program's X connection, and with it the full-screen window.
// While a BoxGuard lives:
// - a stop signal (stop_signals.h) ends the box: its process is killed, SDL
//   reports the box as failed, and the failure that showed it goes on to
//   its end;
// - the box's process dies with the program, however the program ends
//   (even by SIGKILL), and Ctrl-C in the terminal ends it like the program.
// Part of the SDL backend; no SDL in here.
#pragma once

#include <atomic>
#include <thread>

namespace sdl {

class BoxGuard {
public:
    BoxGuard();
    ~BoxGuard();
    BoxGuard(const BoxGuard&) = delete;
    BoxGuard& operator=(const BoxGuard&) = delete;

private:
    void watch();

    std::atomic<bool> done_{false};
    std::thread watcher_;
};

}  // namespace sdl

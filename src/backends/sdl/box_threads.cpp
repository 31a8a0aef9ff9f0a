#include "backends/sdl/box_threads.h"

#include <pthread.h>

#include <atomic>

namespace sdl {

namespace {

std::mutex work;

void take_work() { work.lock(); }
// In the child too: its one thread is the copy of the one that took it.
void give_work() { work.unlock(); }

}  // namespace

std::thread start_box_thread(std::function<void()> body) {
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(take_work, give_work, give_work); });
    std::atomic<bool> running{false};
    std::thread thread([&running, body = std::move(body)] {
        running = true;
        body();
    });
    while (!running) std::this_thread::yield();
    return thread;
}

std::unique_lock<std::mutex> box_work() { return std::unique_lock<std::mutex>(work); }

}  // namespace sdl

#include "backends/sdl/stop_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace sdl {

namespace {

// Only what a signal handler may touch: lock-free flags and a pipe.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> signalled{false};
std::atomic<bool> request{false};
int pipe_ends[2] = {-1, -1};

constexpr int stop_signals[] = {SIGINT, SIGTERM};
bool caught = false;
struct sigaction found[std::size(stop_signals)];

void on_stop_signal(int) {
    int saved = errno;
    signalled = true;
    request = true;
    char byte = 1;
    // A full pipe is readable already; nothing is lost.
    [[maybe_unused]] auto written = write(pipe_ends[1], &byte, 1);
    errno = saved;
}

}  // namespace

void catch_stop_signals() {
    if (caught) return;
    caught = true;
    if (pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) pipe_ends[0] = pipe_ends[1] = -1;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(stop_signals); ++i) {
        sigaction(stop_signals[i], nullptr, &found[i]);
        // Ignored from the start (a shell's background job, nohup): so it stays.
        if (found[i].sa_handler != SIG_IGN) sigaction(stop_signals[i], &action, nullptr);
    }
}

void release_stop_signals() {
    if (!caught) return;
    for (size_t i = 0; i < std::size(stop_signals); ++i)
        if (found[i].sa_handler != SIG_IGN) sigaction(stop_signals[i], &found[i], nullptr);
}

bool stop_signalled() { return signalled; }

bool take_stop_request() { return request.exchange(false); }

int stop_signal_fd() { return pipe_ends[0]; }

}  // namespace sdl

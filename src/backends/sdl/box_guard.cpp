#include "backends/sdl/box_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/sdl/box_threads.h"
#include "backends/sdl/stop_signals.h"

namespace sdl {

namespace {

constexpr int look_interval_ms = 20;

// Read in the child of a fork, which has a copy of them.
volatile bool box_up = false;
pid_t program = 0;

// In the child of a fork that shows a box: it dies when the program dies,
// also when that happened before it could ask to, and the terminal's
// Ctrl-C ends it as it ends any other program.
void box_dies_with_program() {
    if (!box_up) return;
    release_stop_signals();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != program) _exit(1);
}

// The parent process named in /proc/<pid>/stat, after the command's name in
// parentheses (which may hold anything, parentheses too).
pid_t parent_of(const char* pid) {
    char path[64], stat[512];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    ssize_t length = read(file, stat, sizeof stat - 1);
    close(file);
    if (length <= 0) return 0;
    stat[length] = 0;
    const char* name_end = std::strrchr(stat, ')');
    char state;
    int parent = 0;
    if (!name_end || std::sscanf(name_end + 1, " %c %d", &state, &parent) != 2) return 0;
    return parent;
}

// While a box is up, the program's only children are the box's.
void kill_children() {
    DIR* processes = opendir("/proc");
    if (!processes) return;
    while (dirent* entry = readdir(processes)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (*end == 0 && pid > 0 && parent_of(entry->d_name) == program) kill(static_cast<pid_t>(pid), SIGKILL);
    }
    closedir(processes);
}

bool wait_for_stop_signal(int milliseconds) {
    pollfd signal{stop_signal_fd(), POLLIN, 0};
    if (signal.fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    } else {
        poll(&signal, 1, milliseconds);
    }
    return stop_signalled();
}

}  // namespace

BoxGuard::BoxGuard() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        program = getpid();
        pthread_atfork(nullptr, nullptr, box_dies_with_program);
    }
    box_up = true;
    watcher_ = start_box_thread([this] { watch(); });
}

BoxGuard::~BoxGuard() {
    done_ = true;
    watcher_.join();
    box_up = false;
}

// The box may not have been forked yet when the signal comes, or SDL may
// try another way to show it: its children are ended until the box's call
// has returned.
void BoxGuard::watch() {
    while (!done_ && !wait_for_stop_signal(look_interval_ms)) {
    }
    while (!done_) {
        {
            auto working = box_work();
            kill_children();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(look_interval_ms));
    }
}

}  // namespace sdl

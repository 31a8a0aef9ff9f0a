// Waits up to SECONDS for the program's picture to show on the X screen of
// DISPLAY: exit status 0 once it does, 1 if it never did.
//
//   wait_for_picture SECONDS
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "smoke/screen_lit.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wait_for_picture SECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "wait_for_picture: no X display\n");
        return 2;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[1]));
    bool lit = false;
    while (!(lit = screen_lit(display)) && std::chrono::steady_clock::now() < until) usleep(20'000);
    XCloseDisplay(display);
    return lit ? 0 : 1;
}

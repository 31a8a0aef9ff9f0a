// SIGINT and SIGTERM (Ctrl-C in the terminal, a kill, the end of the
// session) end the show as closing its window does. SDL's own handlers only
// queue a quit, which nobody hears while a message box is up; these take
// their place, and a box guard (box_guard.h) ends a box that is up when one
// comes. Part of the SDL backend; no SDL in here.
#pragma once

namespace sdl {

// Installs the handlers, once; before SDL starts, which then leaves them be.
// A signal ignored from the start stays ignored.
void catch_stop_signals();
// The actions from before catch_stop_signals come back: for a process that
// the program forks, which is to end by these signals as any program does.
// Safe in the child of a fork.
void release_stop_signals();
// A signal has come: the program is being ended.
bool stop_signalled();
// True once after each signal, for the message pump to close the window.
bool take_stop_request();
// Becomes readable when the first signal comes (and stays so).
int stop_signal_fd();

}  // namespace sdl

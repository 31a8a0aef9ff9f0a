// What every scene, the zoomer and the precomputation share with the shell:
// the flags through which the window procedure, the scenes and the
// precomputation talk to each other, the window, and the message pump that
// every waiting or drawing loop calls. The shell defines them.
#pragma once

#include <windows.h>

#include <atomic>

extern std::atomic<bool> abort_flag;      // stop the show: no later scene, no ending
extern std::atomic<bool> escape_flag;     // the viewer pressed Escape
extern std::atomic<bool> cursor_managed;  // activation hides and shows the cursor
extern std::atomic<bool> precalc_done;    // the precomputation has finished or given up

extern HWND main_window;
// The window has the activation, and with it the full-screen display; it
// loses both while another window has the focus. Main thread only.
extern bool window_in_front;

// Takes at most one message from the queue and handles it; never blocks.
// True when a message was waiting. A waiting loop that finds the queue
// empty look after look waits for input up to a millisecond at each further
// look, and is back at once when input comes.
bool poll_messages();
// A drawing loop's frame begins (its one look into the queue this frame is
// not a waiting loop's, and never waits), or the program starts afresh: the
// pump counts its empty looks in a row from nothing.
void count_looks_afresh();

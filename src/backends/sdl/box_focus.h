// Message boxes and the keyboard on a bare X server. SDL shows its boxes in
// a window of their own; a window manager gives that window the keyboard
// focus, but where none runs (a kiosk, a bare X session) the keys go to
// whatever window lies under the pointer, and Return and Escape would not
// close the box. While a BoxFocus lives, it waits on a connection of its own
// for the box to show and then gives it the focus, only where no window
// manager is there to do so. Part of the SDL backend; no SDL in here.
//
// SDL forks to show a box, and a fork taken while another thread holds
// Xlib's process-wide lock leaves the box's process waiting on it for ever:
// so everything that takes that lock (the connection, the error handler)
// happens here in the constructor and the destructor, on the caller's
// thread, and the watcher only ever uses its own connection.
#pragma once

#include <atomic>
#include <string>
#include <thread>

struct _XDisplay;

namespace sdl {

class BoxFocus {
public:
    // `caption` names the box's window. The program's window, should it
    // carry the same name, is hidden whenever a box comes.
    explicit BoxFocus(const char* caption);
    ~BoxFocus();
    BoxFocus(const BoxFocus&) = delete;
    BoxFocus& operator=(const BoxFocus&) = delete;

private:
    void watch();

    std::string caption_;
    _XDisplay* display_ = nullptr;
    std::atomic<bool> done_{false};
    std::thread watcher_;
};

}  // namespace sdl

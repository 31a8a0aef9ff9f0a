// The smoke tests' X tools find the program's window by its name.
#pragma once

#include <X11/Xlib.h>

#include <cstring>

// The first window named `name` at or below `window`, or 0.
inline Window find_window(Display* display, Window window, const char* name) {
    char* title = nullptr;
    if (XFetchName(display, window, &title) && title) {
        bool match = std::strcmp(title, name) == 0;
        XFree(title);
        if (match) return window;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) found = find_window(display, children[i], name);
        if (children) XFree(children);
    }
    return found;
}

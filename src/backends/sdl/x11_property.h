// A property of an X window, read whole as a list of items of the type
// asked for, and freed with the reader. Part of the SDL backend's look at
// the X desktop; no SDL in here.
#pragma once

#include <X11/Xlib.h>

class WindowProperty {
public:
    // Up to `longest` items of 32 bits (or four times as many bytes).
    WindowProperty(Display* display, Window window, Atom name, Atom type, long longest) {
        Atom found_type = None;
        unsigned long after = 0;
        found_ = name != None &&
                 XGetWindowProperty(display, window, name, 0, longest, False, type, &found_type, &format_, &count_,
                                    &after, &value_) == Success &&
                 found_type == type && value_;
    }
    ~WindowProperty() {
        if (value_) XFree(value_);
    }
    WindowProperty(const WindowProperty&) = delete;
    WindowProperty& operator=(const WindowProperty&) = delete;

    // The window has the property, of the type asked for, in items of `bits`.
    bool holds(int bits) const { return found_ && format_ == bits; }
    unsigned long count() const { return count_; }
    const char* bytes() const { return reinterpret_cast<const char*>(value_); }
    // Xlib hands out 32-bit items as longs.
    const long* items() const { return reinterpret_cast<const long*>(value_); }

private:
    bool found_ = false;
    int format_ = 0;
    unsigned long count_ = 0;
    unsigned char* value_ = nullptr;
};

// A window as the program makes its own, for the tests and the benchmarks:
// its messages go to the program's window procedure or to a test's own.
#pragma once

#include <windows.h>

#include "shell/shell.h"

namespace test {

// A 640×480 window of `procedure`. The class is registered afresh every
// time, so that the procedure of an earlier window of the class does not
// stay.
inline HWND create_window(WNDPROC procedure = window_procedure) {
    constexpr char class_name[] = "test window";
    UnregisterClassA(class_name, nullptr);
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.lpszClassName = class_name;
    RegisterClassA(&window_class);
    return CreateWindowExA(0, class_name, "test", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
}

// The same, as the program's main_window.
inline HWND open_window(WNDPROC procedure = window_procedure) {
    main_window = create_window(procedure);
    return main_window;
}

}  // namespace test

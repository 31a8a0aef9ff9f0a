// What the Wine tests do to the show from inside Windows, as a viewer's
// desktop would: `away MS` takes the focus with a window of its own for MS
// milliseconds and then switches back to the show as the task bar does;
// `find TITLE` waits up to five seconds for a window of that title (a
// message box); `client` prints the show's client area, its size and its
// top left corner on the screen ("1280 960 160 84"), as a viewer measures
// the window; `resize WIDTH HEIGHT` gives it a client area of that size and
// prints it. Prints what it saw and ends with status 0 when it could do
// it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char show_title[] = "morvane v1.00";

HWND find(const char* title) {
    for (int tries = 0; tries < 100; ++tries) {
        if (HWND window = FindWindowA(nullptr, title)) return window;
        Sleep(50);
    }
    std::printf("no window \"%s\"\n", title);
    return nullptr;
}

HWND find_show() { return find(show_title); }

void pump_for(DWORD ms) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(10);
    }
}

int go_away(DWORD ms) {
    HWND show = find_show();
    if (!show) return 1;
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = "morvane test window";
    RegisterClassA(&window_class);
    HWND away = CreateWindowExA(WS_EX_TOPMOST, window_class.lpszClassName, "another program", WS_OVERLAPPEDWINDOW, 100,
                                100, 300, 200, nullptr, nullptr, window_class.hInstance, nullptr);
    ShowWindow(away, SW_SHOW);
    SetForegroundWindow(away);
    pump_for(ms);
    bool took = GetForegroundWindow() == away;
    DestroyWindow(away);
    // DirectDraw minimised the show when it lost the focus, as Windows does
    // with an exclusive full-screen program.
    bool minimised = IsIconic(show);
    if (minimised) ShowWindow(show, SW_RESTORE);
    SetForegroundWindow(show);
    pump_for(500);
    bool gave_back = GetForegroundWindow() == show;
    std::printf("focus taken: %s; the show minimised: %s; given back: %s\n", took ? "yes" : "no",
                minimised ? "yes" : "no", gave_back ? "yes" : "no");
    return took && gave_back ? 0 : 1;
}

int print_client() {
    HWND show = find_show();
    RECT client;
    POINT corner{0, 0};
    if (!show || !GetClientRect(show, &client) || !ClientToScreen(show, &corner)) return 1;
    std::printf("%ld %ld %ld %ld\n", client.right, client.bottom, corner.x, corner.y);
    return 0;
}

// Makes the show's client area WIDTH × HEIGHT, as a viewer's drag of its
// frame does.
int resize_client(int width, int height) {
    HWND show = find_show();
    if (!show) return 1;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(show, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(show, GWL_EXSTYLE)));
    SetWindowPos(show, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return print_client();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "find") == 0) return find(argv[2]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "away") == 0) return go_away(static_cast<DWORD>(std::atoi(argv[2])));
    if (argc == 2 && std::strcmp(argv[1], "client") == 0) return print_client();
    if (argc == 4 && std::strcmp(argv[1], "resize") == 0) return resize_client(std::atoi(argv[2]), std::atoi(argv[3]));
    std::fprintf(stderr, "usage: window_helper away MILLISECONDS | find TITLE | client | resize WIDTH HEIGHT\n");
    return 2;
}

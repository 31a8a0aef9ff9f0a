// What the Wine tests do to the show from inside Windows, as a viewer's
// desktop would: `away MS` takes the focus with a window of its own for MS
// milliseconds and then switches back to the show as the task bar does
// (`away MS focus-only`: gives the focus back without restoring the show's
// window; `away MS late-deactivation`: then tells the show of a deactivation
// that it takes in only after the return);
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

// Where the show's window is and what it is: "640x480 at 0,0, in front".
void describe(HWND show) {
    RECT r{};
    GetWindowRect(show, &r);
    std::printf("%ldx%ld at %ld,%ld%s%s%s", r.right - r.left, r.bottom - r.top, r.left, r.top,
                IsIconic(show) ? ", minimised" : "", IsWindowVisible(show) ? "" : ", hidden",
                GetForegroundWindow() == show ? ", in front" : "");
}

// Handles this program's own messages for `ms` milliseconds; true when the
// show's window was seen minimised meanwhile.
bool pump_for(DWORD ms, HWND show) {
    bool minimised = false;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        minimised = minimised || IsIconic(show);
        Sleep(10);
    }
    return minimised;
}

// How the focus comes back to the show: as the task bar gives it, the window
// restored first where it was minimised; or only the focus, as a program
// that looked at the show before it was minimised hands it back.
// Or as the task bar does, and then the show told of a deactivation that
// it takes in only after the return (its message came late).
enum class GiveBack { restored, focus_only, late_deactivation };

int go_away(DWORD ms, GiveBack how) {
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
    bool minimised_away = pump_for(ms, show);
    bool took = GetForegroundWindow() == away;
    DestroyWindow(away);
    // DirectDraw minimised the show when it lost the focus, as Windows does
    // with an exclusive full-screen program (unless the show has not yet
    // taken in that it lost it).
    bool minimised = IsIconic(show);
    if (minimised && how != GiveBack::focus_only) ShowWindow(show, SW_RESTORE);
    SetForegroundWindow(show);
    pump_for(500, show);
    if (how == GiveBack::late_deactivation) {
        SendMessageA(show, WM_ACTIVATE, WA_INACTIVE, 0);
        SendMessageA(show, WM_ACTIVATEAPP, FALSE, 0);
        pump_for(500, show);
    }
    bool gave_back = GetForegroundWindow() == show;
    std::printf("focus taken: %s; the show minimised: %s (while away: %s); given back: %s; the show's window: ",
                took ? "yes" : "no", minimised ? "yes" : "no", minimised_away ? "yes" : "no", gave_back ? "yes" : "no");
    describe(show);
    std::printf("\n");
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
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "away") == 0) {
        GiveBack how = GiveBack::restored;
        if (argc == 4 && std::strcmp(argv[3], "focus-only") == 0)
            how = GiveBack::focus_only;
        else if (argc == 4 && std::strcmp(argv[3], "late-deactivation") == 0)
            how = GiveBack::late_deactivation;
        else if (argc == 4)
            return 2;
        return go_away(static_cast<DWORD>(std::atoi(argv[2])), how);
    }
    if (argc == 2 && std::strcmp(argv[1], "client") == 0) return print_client();
    if (argc == 4 && std::strcmp(argv[1], "resize") == 0) return resize_client(std::atoi(argv[2]), std::atoi(argv[3]));
    std::fprintf(stderr,
                 "usage: window_helper away MILLISECONDS [focus-only|late-deactivation] | find TITLE | client | "
                 "resize WIDTH HEIGHT\n");
    return 2;
}

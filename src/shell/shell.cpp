#include "shell/shell.h"

#include <cstdlib>
#include <ctime>

#include "display/display.h"
#include "display/errors.h"
#include "music/music.h"
#include "scenes/ending.h"
#include "scenes/picture_drop.h"
#include "scenes/sunrise.h"
#include "scenes/title.h"
#include "zoomer/navigation.h"
#include "zoomer/precalc.h"
#include "zoomer/view.h"
#include "zoomer/visuals.h"

std::atomic<bool> abort_flag{false};
std::atomic<bool> escape_flag{false};
std::atomic<bool> cursor_managed{false};
std::atomic<bool> precalc_done{false};
HWND main_window = nullptr;
bool window_in_front = true;

namespace {

constexpr char window_title[] = "morvane v1.00";
constexpr int icon_group = 157;
constexpr DWORD precalc_wait_sleep_ms = 15;

// A waiting loop looks into the queue again and again until the song or the
// clock says it is time. Past its first few empty looks in a row it waits
// for input up to a millisecond at each further look, through the system's
// own wait, which is back at once when input comes: a wait then costs a
// processor next to nothing, a key and the window's close are still seen at
// once, and the song's next order at the end of the wait (a millisecond, or
// the system timer's tick where that is coarser). A drawing loop looks once
// a frame and never waits, nor do the few looks of a scene's start.
constexpr int looks_before_waiting = 8;
constexpr DWORD look_wait_ms = 1;
int empty_looks = 0;  // in a row, since input or a frame's start

bool wait_for_precalc() {
    for (;;) {
        if (precalc_done.load(std::memory_order_acquire)) return false;
        poll_messages();
        if (escape_flag) abort_flag = true;
        Sleep(precalc_wait_sleep_ms);
        if (abort_flag) return true;
    }
}

void drain_messages() {
    while (poll_messages()) {
    }
}

// Each scene names itself to a debugger as it starts (a recording shows the
// name in its progress).
void announce(const char* scene) {
    if (!abort_flag) OutputDebugStringA(scene);
}

void run_scene_chain() {
    announce("set-up\n");
    guarded([] { return InitDirectDraw(main_window) != 0; });
    guarded(visual_load);
    make_roll_table();
    guarded(init_sunrise);
    // The soundtrack starts once the sunrise is set up, just before it shows;
    // every order the scenes wait for counts from here.
    guarded(music_start);
    announce("sunrise\n");
    guarded(sunrise_scene);
    free_sunrise();
    announce("drop-in\n");
    guarded(drop_in_scene);
    announce("title\n");
    guarded(do_title);
    announce("fractal wait\n");
    guarded(wait_for_precalc);
    // Keys pressed meanwhile still reach the window procedure; an Escape
    // among them was pressed before the zoomer began, and ends the show as
    // it would have in the wait.
    drain_messages();
    if (escape_flag) abort_flag = true;
    // An Escape from before does not end the zoomer, and the one that ended
    // the zoomer does not cut the ending short.
    escape_flag = false;
    if (!abort_flag) {
        announce("zoomer\n");
        zoomer_loop();
    }
    escape_flag = false;
    if (!abort_flag) {
        announce("ending\n");
        ending_scene();
    }
}

void shut_down(HINSTANCE instance) {
    OutputDebugStringA("shutdown\n");
    music_stop();
    ShowCursor(TRUE);
    cursor_managed = false;
    ReleaseDirectDraw();
    while (!precalc_done.load(std::memory_order_acquire)) poll_messages();
    UnregisterClassA(window_title, instance);
}

}  // namespace

// A step that returns false never clears a stop that something else (the
// closed window) asked for meanwhile.
void guarded(bool (*step)()) {
    if (!abort_flag && step()) abort_flag = true;
}

bool poll_messages() {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (++empty_looks > looks_before_waiting)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, look_wait_ms, QS_ALLINPUT);
        return false;
    }
    empty_looks = 0;
    if (!GetMessageA(&msg, nullptr, 0, 0)) return true;  // WM_QUIT: taken, nothing else
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

void count_looks_afresh() { empty_looks = 0; }

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            abort_flag = true;
            PostQuitMessage(0);
            break;
        case WM_ACTIVATE:
            // Activated, even while still minimised on its way back (the
            // high word), the window is the one the display is for.
            window_in_front = LOWORD(wparam) != WA_INACTIVE;
            // Only exactly active or inactive: a click activation (2) or a
            // minimised window (high word set) leaves the cursor alone.
            if (cursor_managed) {
                uint32_t state = static_cast<uint32_t>(wparam);
                if (state == WA_ACTIVE) ShowCursor(FALSE);
                if (state == WA_INACTIVE) ShowCursor(TRUE);
            }
            break;
        case WM_KEYDOWN:
            switch (wparam) {
                case VK_ESCAPE: escape_flag = true; break;
                case VK_LEFT: angle_speed += key_speed_step; break;
                case VK_UP: depth_speed += key_speed_step; break;
                case VK_RIGHT: angle_speed -= key_speed_step; break;
                case VK_DOWN: depth_speed -= key_speed_step; break;
                default: break;
            }
            break;
        default: break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA window_class{};
    window_class.style = CS_BYTEALIGNCLIENT;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(icon_group));
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = window_title;
    RegisterClassA(&window_class);

    main_window = CreateWindowExA(0, window_title, window_title, WS_OVERLAPPEDWINDOW, 0, 0, screen_width, screen_height,
                                  nullptr, nullptr, instance, nullptr);
    if (!main_window) std::exit(1);
    ShowWindow(main_window, SW_SHOW);

    DWORD thread_id;
    HANDLE precalc = CreateThread(nullptr, 0, precalc_thread, nullptr, 0, &thread_id);
    // Asks for a high priority class with the thread's handle, which only a
    // process has: nothing changes. The precomputation runs at normal
    // priority beside the opening scenes, and that is enough.
    SetPriorityClass(precalc, HIGH_PRIORITY_CLASS);
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    abort_flag = false;
    cursor_managed = true;
    escape_flag = false;
    ShowCursor(FALSE);

    run_scene_chain();
    shut_down(instance);
    return failure_reported ? 1 : 0;
}

// The Win32 subset over the backends: window classes and the one window,
// the message queue, the cursor counter, threads, the clock and resources.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "standin/backend.h"

namespace {

struct Window {
    WNDPROC procedure;
    bool destroyed;
    bool of_this_run = true;  // false once the platform has been reset
};

struct State {
    std::map<std::string, WNDCLASSA> classes;
    std::deque<std::unique_ptr<Window>> windows;  // kept: handles stay valid
    Window* current = nullptr;
    std::deque<MSG> queue;
    bool quit_posted = false;
    int quit_code = 0;
    int cursor_count = 0;
    HWND active = nullptr;  // the window that has the activation
};

std::mutex state_mutex;
State state;
thread_local DWORD last_error = 0;

Window* window_of(HWND handle) { return reinterpret_cast<Window*>(handle); }
HWND handle_of(Window* window) { return reinterpret_cast<HWND>(window); }

// Gives `window` the activation or takes it away; true when that changed
// anything, and WM_ACTIVATE is then due. Called with the state locked.
bool set_active(HWND window, bool active) {
    if ((state.active == window) == active) return false;
    state.active = active ? window : nullptr;
    return true;
}

WPARAM activation(bool active) { return active ? WA_ACTIVE : WA_INACTIVE; }

// The pseudo handles of the current process and the program's module.
HANDLE const current_process = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
char module_marker;

struct ThreadHandle {
    DWORD id;
};
std::atomic<DWORD> next_thread_id{1};
std::atomic<int> running_threads{0};

const platform::EmbeddedResource* find_resource(unsigned id, unsigned type) {
    if (const auto* replaced = platform::resource_override(id, type)) return replaced->begin ? replaced : nullptr;
    for (const auto* r = platform::embedded_resources; r->id != 0; ++r)
        if (r->id == id && r->type == type) return r;
    return nullptr;
}

}  // namespace

namespace platform {

const TestSeams* test_seams = nullptr;

void post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    std::lock_guard lock(state_mutex);
    state.queue.push_back(MSG{window, message, wparam, lparam, 0, {0, 0}});
}

HWND current_window() {
    std::lock_guard lock(state_mutex);
    return handle_of(state.current);
}

void post_key(WPARAM virtual_key, unsigned scan_code, bool repeat) {
    LPARAM info = 1 | LPARAM(scan_code & 0xFF) << 16 | (repeat ? LPARAM(1) << 30 : 0);
    post_message(current_window(), WM_KEYDOWN, virtual_key, info);
}

void post_close() {
    if (HWND window = current_window()) post_message(window, WM_CLOSE, 0, 0);
}

// Only a change tells the window: the desktop reports the focus that the
// window got when it was shown, and a second activation would hide the
// cursor once more than it is ever shown again.
void window_focus(bool gained) {
    std::lock_guard lock(state_mutex);
    HWND window = handle_of(state.current);
    if (window && set_active(window, gained))
        state.queue.push_back(MSG{window, WM_ACTIVATE, activation(gained), 0, 0, {0, 0}});
}

void reset_shared_state() {
    std::lock_guard lock(state_mutex);
    // Windows of an earlier run went with its process; their handles stay valid.
    for (auto& window : state.windows) window->of_this_run = false;
    state.classes.clear();
    state.current = nullptr;
    state.queue.clear();
    state.quit_posted = false;
    state.cursor_count = 0;
    state.active = nullptr;
}

int live_windows() {
    std::lock_guard lock(state_mutex);
    int count = 0;
    for (const auto& window : state.windows) count += window->of_this_run && !window->destroyed;
    return count;
}

int live_threads() { return running_threads.load(); }

}  // namespace platform

ATOM WINAPI RegisterClassA(const WNDCLASSA* window_class) {
    if (!window_class || !window_class->lpszClassName || !window_class->lpfnWndProc) return 0;
    std::lock_guard lock(state_mutex);
    auto [it, added] = state.classes.emplace(window_class->lpszClassName, *window_class);
    return added ? static_cast<ATOM>(state.classes.size()) : 0;
}

BOOL WINAPI UnregisterClassA(LPCSTR class_name, HINSTANCE) {
    std::lock_guard lock(state_mutex);
    return class_name && state.classes.erase(class_name) ? TRUE : FALSE;
}

HWND WINAPI CreateWindowExA(DWORD, LPCSTR class_name, LPCSTR window_name, DWORD, int, int, int width, int height, HWND,
                            HMENU, HINSTANCE, LPVOID) {
    if (platform::injected_failure(platform::Call::CreateWindow)) return nullptr;
    WNDCLASSA window_class;
    {
        std::lock_guard lock(state_mutex);
        auto it = class_name ? state.classes.find(class_name) : state.classes.end();
        if (it == state.classes.end()) {
            last_error = 1407;  // ERROR_CANNOT_FIND_WND_CLASS
            return nullptr;
        }
        window_class = it->second;
    }
    const platform::Backend& system = platform::backend_for("CreateWindowExA");
    if (platform::current_window()) platform::misuse("a second window was asked for while one is open");
    if (!system.create_window(window_name ? window_name : "", width, height)) return nullptr;
    if (window_class.hIcon) {
        const auto* icon = reinterpret_cast<const platform::EmbeddedResource*>(window_class.hIcon);
        system.set_window_icon(icon->begin, icon->end - icon->begin);
    }
    int cursor_count;
    HWND made;
    {
        std::lock_guard lock(state_mutex);
        state.windows.push_back(std::make_unique<Window>(Window{window_class.lpfnWndProc, false}));
        state.current = state.windows.back().get();
        cursor_count = state.cursor_count;
        made = handle_of(state.current);
    }
    // The pointer over the new window is as the display counter says.
    system.set_cursor_visible(cursor_count >= 0);
    return made;
}

BOOL WINAPI ShowWindow(HWND window, int show_command) {
    if (!window || window_of(window)->destroyed) return FALSE;
    bool show = show_command != SW_HIDE;
    platform::backend_for("ShowWindow").show_window(show);
    // Shown, the window is activated (hidden, it loses the activation), and
    // its procedure hears of it before ShowWindow returns.
    bool changed;
    {
        std::lock_guard lock(state_mutex);
        changed = set_active(window, show);
    }
    if (changed) SendMessageA(window, WM_ACTIVATE, activation(show), 0);
    return FALSE;  // the window was not visible before
}

// The active window, as the backend's focus says: the desktop has but the
// one program's window to give it to.
HWND WINAPI GetForegroundWindow() {
    std::lock_guard lock(state_mutex);
    return state.active;
}

// The program never finds its window minimised here: what a desktop does to
// a backend's window is the backend's own business.
BOOL WINAPI IsIconic(HWND) { return FALSE; }

// From here on the stand-in makes no call for the window: what the program
// does after its window's end (the shut-down's cursor, the display's
// release) is harmless on every backend. Flips still present, for the pace.
BOOL WINAPI DestroyWindow(HWND window) {
    Window* w = window_of(window);
    if (!w || w->destroyed) return FALSE;
    w->destroyed = true;
    w->procedure(window, WM_DESTROY, 0, 0);
    bool was_current = false;
    {
        std::lock_guard lock(state_mutex);
        was_current = state.current == w;
        if (was_current) state.current = nullptr;
    }
    if (was_current) platform::backend_for("DestroyWindow").destroy_window();
    return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

namespace {

// The front of the queue, WM_QUIT once the queue is empty, or false.
bool take_message(MSG* msg, bool remove) {
    std::lock_guard lock(state_mutex);
    if (!state.queue.empty()) {
        *msg = state.queue.front();
        if (remove) state.queue.pop_front();
        return true;
    }
    if (state.quit_posted) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(state.quit_code), 0, 0, {0, 0}};
        if (remove) state.quit_posted = false;
        return true;
    }
    return false;
}

bool queue_holds_input() {
    std::lock_guard lock(state_mutex);
    return !state.queue.empty();
}

}  // namespace

// Without a backend there is no system to take input from: the queue holds
// what the program posts itself. A look that finds nothing is the backend's
// wait of no time.
BOOL WINAPI PeekMessageA(LPMSG msg, HWND, UINT, UINT, UINT remove) {
    if (!platform::backend_chosen()) return take_message(msg, remove & PM_REMOVE);
    const platform::Backend& system = platform::backend();
    system.pump_events();
    platform::keep_sound_device();
    if (take_message(msg, remove & PM_REMOVE)) return TRUE;
    system.wait_for_input(0);
    return FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filter_min, UINT filter_max) {
    while (!PeekMessageA(msg, window, filter_min, filter_max, PM_REMOVE))
        platform::backend_for("GetMessageA").wait_for_input(INFINITE);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// Only the wait for input that the program's waiting loops make: no
// handles, any input.
DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD milliseconds, DWORD) {
    if (count != 0) {
        last_error = ERROR_INVALID_PARAMETER;
        return WAIT_FAILED;
    }
    const platform::Backend& system = platform::backend_for("MsgWaitForMultipleObjects");
    if (queue_holds_input() || system.wait_for_input(milliseconds)) return WAIT_OBJECT_0;
    return WAIT_TIMEOUT;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    // Character messages are not used by the program; nothing to translate.
    return msg && msg->message == WM_KEYDOWN;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd || window_of(msg->hwnd)->destroyed) return 0;
    return window_of(msg->hwnd)->procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    platform::post_message(window, message, wparam, lparam);
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!window || window_of(window)->destroyed) return 0;
    return window_of(window)->procedure(window, message, wparam, lparam);
}

void WINAPI PostQuitMessage(int exit_code) {
    std::lock_guard lock(state_mutex);
    state.quit_posted = true;
    state.quit_code = exit_code;
}

int WINAPI ShowCursor(BOOL show) {
    int count;
    {
        std::lock_guard lock(state_mutex);
        count = state.cursor_count += show ? 1 : -1;
    }
    if (platform::current_window()) platform::backend().set_cursor_visible(count >= 0);
    return count;
}

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    platform::backend_for("MessageBoxA").message_box(text ? text : "", caption ? caption : "Error", type);
    return IDOK;
}

HICON WINAPI LoadIconA(HINSTANCE, LPCSTR name) {
    if (!IS_INTRESOURCE(name)) return nullptr;
    const auto* icon = find_resource(static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)), 14);
    return reinterpret_cast<HICON>(const_cast<platform::EmbeddedResource*>(icon));
}

HGDIOBJ WINAPI GetStockObject(int object) {
    static int stock_objects[32];
    return object >= 0 && object < 32 ? &stock_objects[object] : nullptr;
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD,
                           LPDWORD thread_id) {
    // The handle is a record that lives as long as the process, as a handle
    // that is never closed does.
    static std::deque<ThreadHandle> handles;
    ThreadHandle* handle;
    {
        std::lock_guard lock(state_mutex);
        handle = &handles.emplace_back(ThreadHandle{next_thread_id++});
    }
    if (thread_id) *thread_id = handle->id;
    ++running_threads;
    std::function<void()> body = [start, parameter] {
        start(parameter);
        --running_threads;
    };
    platform::backend().run_thread(std::move(body));
    return handle;
}

HANDLE WINAPI GetCurrentProcess() { return current_process; }

BOOL WINAPI SetPriorityClass(HANDLE process, DWORD) {
    // Only a process has a priority class; like Windows, any other handle is
    // refused and nothing changes.
    if (process != current_process) {
        last_error = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    return TRUE;
}

void WINAPI Sleep(DWORD milliseconds) { platform::backend().sleep(milliseconds); }

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    frequency->QuadPart = platform::counts_per_second;
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    count->QuadPart = platform::counter_now();
    return TRUE;
}

// Milliseconds on the same clock, wrapping after 49.7 days as Windows' does.
DWORD WINAPI GetTickCount() {
    return static_cast<DWORD>(platform::counter_now() / (platform::counts_per_second / 1000));
}

HMODULE WINAPI GetModuleHandleA(LPCSTR module_name) {
    return module_name ? nullptr : reinterpret_cast<HMODULE>(&module_marker);
}

HRSRC WINAPI FindResourceA(HMODULE, LPCSTR name, LPCSTR type) {
    if (HRESULT failure = platform::injected_failure(platform::Call::FindResource)) {
        last_error = static_cast<DWORD>(failure);
        return nullptr;
    }
    if (!IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) {
        last_error = ERROR_RESOURCE_NAME_NOT_FOUND;
        return nullptr;
    }
    const auto* found = find_resource(static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)),
                                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(type)));
    if (!found) last_error = ERROR_RESOURCE_NAME_NOT_FOUND;
    return reinterpret_cast<HRSRC>(const_cast<platform::EmbeddedResource*>(found));
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) { return resource; }

LPVOID WINAPI LockResource(HGLOBAL resource) {
    if (!resource) return nullptr;
    return const_cast<unsigned char*>(static_cast<platform::EmbeddedResource*>(resource)->begin);
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) return 0;
    const auto* r = reinterpret_cast<const platform::EmbeddedResource*>(resource);
    return static_cast<DWORD>(r->end - r->begin);
}

void WINAPI OutputDebugStringA(LPCSTR text) {
    if (text) platform::backend().debug_text(text);
}

DWORD WINAPI GetLastError() { return last_error; }

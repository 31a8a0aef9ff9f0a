// The SDL2 backend of the real program: a borderless full-screen window on
// the desktop that shows the 640×480 picture crisply scaled and letter-boxed,
// the keyboard as virtual-key messages, message boxes (on standard error
// where none can be shown), the real clock, sound through SDL's device.
// It does not: show 1-5-5-5 (the display is always 5-6-5), pad rows, fail
// calls on demand, replace resources, or listen to OutputDebugStringA. It
// refuses to open a window on a video driver that shows nothing (SDL's
// off-screen and dummy drivers) unless that driver was asked for.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/backend.h"
#include "platform/ico.h"

namespace {

constexpr int64_t counts_per_second = 10'000'000;
constexpr int64_t refresh_counts = counts_per_second / 60;

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool texture_is565 = false;
bool renderer_waits_for_refresh = false;
int64_t next_refresh = 0;

constexpr Uint16 audio_buffer_frames = 1024;
SDL_AudioDeviceID audio_device = 0;
platform::AudioPull audio_pull = nullptr;
void* audio_context = nullptr;

void SDLCALL fill_audio(void*, Uint8* stream, int bytes) {
    if (audio_pull)
        audio_pull(reinterpret_cast<int16_t*>(stream), bytes / int(2 * sizeof(int16_t)), audio_context);
    else
        std::memset(stream, 0, bytes);
}

int64_t now_counts() {
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, counts_per_second>>>(
               steady_clock::now().time_since_epoch())
        .count();
}

WPARAM virtual_key(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    switch (key) {
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_PAUSE: return VK_PAUSE;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_HOME: return VK_HOME;
        case SDLK_END: return VK_END;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT: case SDLK_RALT: return VK_MENU;
        default: return 0;
    }
}

// The largest crisp picture that fits: a whole multiple where one fits,
// else nearest-neighbour scaling; centred with black bars.
SDL_Rect letterbox(int out_width, int out_height, int width, int height) {
    double scale = std::min(double(out_width) / width, double(out_height) / height);
    if (scale >= 1.0) scale = static_cast<int>(scale);
    int w = static_cast<int>(width * scale), h = static_cast<int>(height * scale);
    return SDL_Rect{(out_width - w) / 2, (out_height - h) / 2, w, h};
}

// Without a display SDL quietly falls back on a driver that shows nothing;
// the show would then run unseen. Such a driver counts only when asked for.
bool shows_on_a_display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const char* invisible[] = {"offscreen", "dummy", "evdev"};
    bool seen = std::none_of(std::begin(invisible), std::end(invisible),
                             [&](const char* name) { return SDL_strcasecmp(driver, name) == 0; });
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return seen || (asked && SDL_strcasestr(asked, driver));
}

}  // namespace

namespace platform::MORVANE_BACKEND {

bool create_window(const char* title, int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "morvane: no display to open a window on (%s)\n", SDL_GetError());
        return false;
    }
    if (!shows_on_a_display()) {
        std::fprintf(stderr, "morvane: there is no display to show on here (no X11 or Wayland session, no "
                             "console display); to record the show to a video instead: morvane --record morvane.mp4\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    // The window covers the whole desktop by itself too, so that the picture
    // fills the screen even where no window manager makes it full-screen.
    SDL_DisplayMode desktop;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        x = y = 0;
        width = desktop.w;
        height = desktop.h;
    }
    window = SDL_CreateWindow(title, x, y, width, height,
                              SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!window) {
        std::fprintf(stderr, "morvane: cannot open a window (%s)\n", SDL_GetError());
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "morvane: cannot draw into the window (%s)\n", SDL_GetError());
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    SDL_RendererInfo info;
    renderer_waits_for_refresh = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    return true;
}

void show_window(bool visible) {
    if (!window) return;
    if (visible) {
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
    } else {
        SDL_HideWindow(window);
    }
}

void destroy_window() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
}

void set_window_icon(const unsigned char* ico, size_t size) {
    platform::IconImage icon;
    if (!window || !platform::decode_icon(ico, size, icon)) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.argb.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

void set_cursor_visible(bool visible) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void pump_events() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    HWND target = platform::current_window();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                platform::post_message(target, WM_CLOSE, 0, 0);
                break;
            case SDL_KEYDOWN:
                if (WPARAM key = virtual_key(event.key.keysym.sym)) {
                    // Repeat count 1, the scan code, and bit 30 for an auto-repeat.
                    LPARAM info = 1 | (LPARAM(event.key.keysym.scancode & 0xFF) << 16) |
                                  (event.key.repeat ? LPARAM(1) << 30 : 0);
                    platform::post_message(target, WM_KEYDOWN, key, info);
                }
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    platform::post_message(target, WM_ACTIVATE, WA_ACTIVE, 0);
                else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    platform::post_message(target, WM_ACTIVATE, WA_INACTIVE, 0);
                break;
            default:
                break;
        }
    }
}

void idle() {}

void wait_events() {
    if (SDL_WasInit(SDL_INIT_EVENTS))
        SDL_WaitEventTimeout(nullptr, 10);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int64_t counter() { return now_counts(); }
int64_t counter_frequency() { return counts_per_second; }

void sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void run_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

bool display_565() { return true; }
int pitch_padding_bytes() { return 0; }

void present(const uint16_t* pixels, int pitch_bytes, int width, int height, bool is565) {
    if (renderer) {
        if (!texture || texture_is565 != is565) {
            if (texture) SDL_DestroyTexture(texture);
            texture = SDL_CreateTexture(renderer, is565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555,
                                        SDL_TEXTUREACCESS_STREAMING, width, height);
            texture_is565 = is565;
        }
        int out_width = 0, out_height = 0;
        SDL_GetRendererOutputSize(renderer, &out_width, &out_height);
        SDL_Rect target = letterbox(out_width, out_height, width, height);
        SDL_UpdateTexture(texture, nullptr, pixels, pitch_bytes);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &target);
        SDL_RenderPresent(renderer);
        if (renderer_waits_for_refresh) return;
    }
    // No refresh to wait for: keep to 60 frames a second.
    int64_t now = now_counts();
    if (next_refresh < now - refresh_counts) next_refresh = now;
    next_refresh += refresh_counts;
    if (next_refresh > now)
        std::this_thread::sleep_for(std::chrono::nanoseconds((next_refresh - now) * (1'000'000'000 / counts_per_second)));
}

void display_released(const uint16_t*, int, int, int) {}

void message_box(const char* text, const char* caption, UINT type) {
    Uint32 kind = type & MB_ICONERROR ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(kind, caption, text, nullptr) != 0)
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

void debug_text(const char*) {}

// SDL asks for sound from its own thread; the pull is swapped only while
// the device is locked, so a stopped song is never pulled again.
bool audio_open(int rate, int* latency_frames) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = audio_buffer_frames;
    wanted.callback = fill_audio;
    SDL_AudioSpec obtained;
    audio_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (!audio_device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The buffer just filled waits behind the one that is playing.
    *latency_frames = 2 * obtained.samples;
    return true;
}

void audio_start(AudioPull pull, void* context) {
    if (!audio_device) return;
    SDL_LockAudioDevice(audio_device);
    audio_pull = pull;
    audio_context = context;
    SDL_UnlockAudioDevice(audio_device);
    SDL_PauseAudioDevice(audio_device, 0);
}

void audio_stop() {
    if (!audio_device) return;
    SDL_LockAudioDevice(audio_device);
    audio_pull = nullptr;
    audio_context = nullptr;
    SDL_UnlockAudioDevice(audio_device);
    SDL_PauseAudioDevice(audio_device, 1);
}

void audio_catch_up() {}

void audio_close() {
    if (!audio_device) return;
    SDL_CloseAudioDevice(audio_device);
    audio_device = 0;
    audio_pull = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void raise_thread_priority() { SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL); }

const EmbeddedResource* resource_override(unsigned, unsigned) { return nullptr; }
HRESULT injected_failure(Call) { return 0; }
bool lock_without_pointer() { return false; }

}  // namespace platform::MORVANE_BACKEND

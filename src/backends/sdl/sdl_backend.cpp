// The SDL2 backend of the real program: a borderless full-screen window on
// the desktop that shows the 640×480 picture crisply scaled and letter-boxed
// at the 60 frames a second of the program's display mode (on the desktop's
// vertical blank where the renderer waits for it; through SDL's software
// renderer where the X server has no direct rendering), the keyboard as
// virtual-key messages with the keypad as Windows sends it, focus changes as
// activations, message boxes that Return and Escape close (each also a line
// on standard error), SIGINT and SIGTERM as the window's close (they end a
// box that is up), the window destroyed by another X client as closed too,
// sound through SDL's device. A second window or sound output asked for while
// one is open is the program's fault: a line on standard error, and the
// program aborts.
// It leaves to the stand-in: the clock, sleeps and threads (the system's
// own). It does not: show 1-5-5-5 (the display is always 5-6-5), pad rows,
// lose surfaces, fail calls on demand, replace resources, or listen to
// OutputDebugStringA. It refuses to open a window on a video driver that
// shows nothing (SDL's off-screen and dummy drivers) unless that driver was
// asked for.
#include <SDL.h>
#include <SDL_syswm.h>

// The oldest SDL with every call made here; the newest of them is
// SDL_strcasestr (2.26), which finds the video driver that was asked for.
// The build's check of the SDL2 package asks for the same version.
#if !SDL_VERSION_ATLEAST(2, 26, 0)
#error "The SDL backend needs SDL 2.26 or newer, for SDL_strcasestr (and 2.0.9's SDL_THREAD_PRIORITY_TIME_CRITICAL)"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>

#include "backends/sdl/sdl_backend.h"
#include "backends/sdl/box_colours.h"
#include "backends/sdl/box_focus.h"
#include "backends/sdl/box_guard.h"
#include "backends/sdl/desktop.h"
#include "backends/sdl/stop_signals.h"
#include "backends/sdl/window_loss.h"
#include "standin/frame_pacing.h"
#include "standin/ico.h"

namespace {

constexpr Uint16 audio_buffer_frames = 1024;

// Everything the backend holds: at most one window and one sound device,
// as the program opens them. What is not open is null or zero.
struct SdlState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // draws into the window; made with it
    SDL_Texture* texture = nullptr;    // the frame on its way to the window; made at the first present
    Uint32 texel_format = 0;           // the texture's own, which may be the window's
    platform::FramePacer pacer;        // the show's 60 Hz timeline
    SDL_AudioDeviceID audio_device = 0;
    // What SDL's audio thread pulls from, null while no song plays; changed
    // only with the device locked.
    platform::AudioPull audio_pull = nullptr;
    void* audio_context = nullptr;
};
SdlState sdl;

void SDLCALL fill_audio(void*, Uint8* stream, int bytes) {
    if (sdl.audio_pull)
        sdl.audio_pull(reinterpret_cast<int16_t*>(stream), bytes / int(2 * sizeof(int16_t)), sdl.audio_context);
    else
        std::memset(stream, 0, bytes);
}

// The show's frames are 5-6-5, the display's format here.
constexpr Uint32 frame_format = SDL_PIXELFORMAT_RGB565;

using Counts = std::chrono::duration<int64_t, std::ratio<1, platform::counts_per_second>>;

void sleep_until_count(int64_t at) {
    using namespace std::chrono;
    std::this_thread::sleep_until(steady_clock::time_point(duration_cast<steady_clock::duration>(Counts(at))));
}

// The keypad as Windows sends it: with Num Lock off its digits are the
// cursor block's keys (so its arrows steer like the cursor keys), with Num
// Lock on they are VK_NUMPAD0 to VK_NUMPAD9. Found by the key's place, which
// does not change with Num Lock.
WPARAM keypad_virtual_key(SDL_Scancode place, bool num_lock) {
    struct KeypadKey {
        SDL_Scancode place;
        WPARAM num_lock_off, num_lock_on;
    };
    static constexpr KeypadKey keypad[] = {
        {SDL_SCANCODE_KP_0, VK_INSERT, VK_NUMPAD0},
        {SDL_SCANCODE_KP_1, VK_END, VK_NUMPAD1},
        {SDL_SCANCODE_KP_2, VK_DOWN, VK_NUMPAD2},
        {SDL_SCANCODE_KP_3, VK_NEXT, VK_NUMPAD3},
        {SDL_SCANCODE_KP_4, VK_LEFT, VK_NUMPAD4},
        {SDL_SCANCODE_KP_5, VK_CLEAR, VK_NUMPAD5},
        {SDL_SCANCODE_KP_6, VK_RIGHT, VK_NUMPAD6},
        {SDL_SCANCODE_KP_7, VK_HOME, VK_NUMPAD7},
        {SDL_SCANCODE_KP_8, VK_UP, VK_NUMPAD8},
        {SDL_SCANCODE_KP_9, VK_PRIOR, VK_NUMPAD9},
        {SDL_SCANCODE_KP_PERIOD, VK_DELETE, VK_DECIMAL},
        {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, VK_DIVIDE},
        {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, VK_MULTIPLY},
        {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, VK_SUBTRACT},
        {SDL_SCANCODE_KP_PLUS, VK_ADD, VK_ADD},
        {SDL_SCANCODE_KP_ENTER, VK_RETURN, VK_RETURN},
    };
    for (const auto& key : keypad)
        if (key.place == place) return num_lock ? key.num_lock_on : key.num_lock_off;
    return 0;
}

WPARAM virtual_key(const SDL_Keysym& keysym) {
    if (WPARAM key = keypad_virtual_key(keysym.scancode, keysym.mod & KMOD_NUM)) return key;
    SDL_Keycode key = keysym.sym;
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
        case SDLK_RETURN: return VK_RETURN;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_PAUSE: return VK_PAUSE;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_HOME: return VK_HOME;
        case SDLK_END: return VK_END;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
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

// SDL's own colours, unless the screen cannot show them as they are: then
// its black and white (as SDL takes them: a pixel value in three bytes).
const SDL_MessageBoxColorScheme* box_colours(SDL_MessageBoxColorScheme& scheme) {
    platform::ScreenPixels pixels;
    if (!platform::box_needs_screen_pixels(pixels)) return nullptr;
    auto colour = [](unsigned long pixel) {
        return SDL_MessageBoxColor{Uint8(pixel >> 16), Uint8(pixel >> 8), Uint8(pixel)};
    };
    scheme.colors[SDL_MESSAGEBOX_COLOR_BACKGROUND] = colour(pixels.black);
    scheme.colors[SDL_MESSAGEBOX_COLOR_TEXT] = colour(pixels.white);
    scheme.colors[SDL_MESSAGEBOX_COLOR_BUTTON_BORDER] = colour(pixels.white);
    scheme.colors[SDL_MESSAGEBOX_COLOR_BUTTON_BACKGROUND] = colour(pixels.black);
    scheme.colors[SDL_MESSAGEBOX_COLOR_BUTTON_SELECTED] = colour(pixels.white);
    return &scheme;
}

// A box with one button that Return and Escape press, so that it closes
// from the keyboard also where no window manager gives it the focus. Over
// `over` if given (a window manager keeps it above that window, full-screen
// or not), on the desktop otherwise. A stop signal ends it, and once one
// has come no box waits for a viewer any more. False when no box was shown
// to its end.
bool show_box(const char* text, const char* caption, Uint32 kind, SDL_Window* over) {
    if (platform::stop_signalled()) return false;
    SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK,
                                "OK"};
    SDL_MessageBoxColorScheme scheme;
    SDL_MessageBoxData box{kind, over, caption, text, 1, &ok, box_colours(scheme)};
    int pressed = 0;
    platform::BoxGuard guard;
    platform::BoxFocus focus(caption);
    return SDL_ShowMessageBox(&box, &pressed) == 0;
}

// A box's text on one line of standard error, so that the log of a run that
// nobody watched says what failed.
void print_box(const char* caption, const char* text) {
    std::string line;
    for (const char* piece = text; *piece;) {
        const char* end = std::strchr(piece, '\n');
        if (!end) end = piece + std::strlen(piece);
        std::string part(piece, end);
        part.erase(0, part.find_first_not_of(" \t"));
        part.erase(part.find_last_not_of(" \t") + 1);
        if (!part.empty()) line += (line.empty() ? "" : " ") + part;
        piece = *end ? end + 1 : end;
    }
    std::fprintf(stderr, "morvane: %s: %s\n", caption, line.c_str());
}

// Errors about the window from now on tell that another client destroyed it.
void watch_window(SDL_Window* shown) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(shown, &info) && info.subsystem == SDL_SYSWM_X11)
        platform::watch_for_window_loss(info.info.x11.display);
}

// The window cannot be had: a line on standard error, and a box for a
// viewer who started the show from a desktop and sees no terminal.
void start_failed(const char* title, const char* what) {
    char text[512];
    std::snprintf(text, sizeof text, "%s (%s)", what, SDL_GetError());
    std::fprintf(stderr, "morvane: %s\n", text);
    show_box(text, title, SDL_MESSAGEBOX_ERROR, nullptr);
}

// A call that the stand-in and the kit never make in this order: a fault in
// the program, not in the desktop. Going on would leak or overwrite what is
// open, and a failure returned would reach the viewer as a desktop without a
// display or sound, so the program stops here, saying why.
[[noreturn]] void misuse(const char* what) {
    std::fprintf(stderr, "morvane: SDL backend misused: %s\n", what);
    std::abort();
}

}  // namespace

namespace {

using platform::AudioPull;

bool create_window(const char* title, int width, int height) {
    if (sdl.window) misuse("a second window was asked for while one is open");
    platform::catch_stop_signals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        start_failed(title, "no display to open a window on");
        return false;
    }
    if (!shows_on_a_display()) {
        std::fprintf(stderr,
                     "morvane: there is no display to show on here (no X11 or Wayland session, no "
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
    // On X, what the desktop offers decides two things (desktop.h says why):
    // full-screen, which only a window manager grants, and SDL would wait a
    // tenth of a second for in vain where none runs (the window covers the
    // desktop by itself); and the renderer, SDL's own software one where
    // OpenGL would be software too, unless SDL_RENDER_DRIVER asks for one.
    platform::Desktop offers{true, true};
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) offers = platform::look_at_desktop();
    bool software = !offers.direct_rendering && !SDL_getenv("SDL_RENDER_DRIVER");
    Uint32 fullscreen = offers.window_manager ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    sdl.window = SDL_CreateWindow(title, x, y, width, height, fullscreen | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!sdl.window) {
        start_failed(title, "cannot open a window");
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (software) {
        // The window's own memory, shared with the X server: no OpenGL behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else {
        sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    if (!sdl.renderer) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl.renderer) {
        start_failed(title, "cannot draw into the window");  // the window is still hidden
        SDL_DestroyWindow(sdl.window);
        sdl.window = nullptr;
        return false;
    }
    watch_window(sdl.window);
    SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl.renderer);
    SDL_RenderPresent(sdl.renderer);
    return true;
}

void show_window(bool visible) {
    if (!sdl.window) return;
    if (visible) {
        SDL_ShowWindow(sdl.window);
        SDL_RaiseWindow(sdl.window);
    } else {
        SDL_HideWindow(sdl.window);
    }
}

void destroy_window() {
    if (sdl.texture) SDL_DestroyTexture(sdl.texture);
    if (sdl.renderer) SDL_DestroyRenderer(sdl.renderer);
    if (sdl.window) SDL_DestroyWindow(sdl.window);
    platform::stop_watching_for_window_loss();
    sdl.texture = nullptr;
    sdl.renderer = nullptr;
    sdl.window = nullptr;
}

void set_window_icon(const unsigned char* ico, size_t size) {
    platform::IconImage icon;
    if (!sdl.window || !platform::decode_icon(ico, size, icon)) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.argb.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(sdl.window, surface);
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
            case SDL_QUIT: platform::post_message(target, WM_CLOSE, 0, 0); break;
            case SDL_KEYDOWN:
                if (WPARAM key = virtual_key(event.key.keysym)) {
                    // Repeat count 1, the scan code, and bit 30 for an auto-repeat.
                    LPARAM info =
                        1 | (LPARAM(event.key.keysym.scancode & 0xFF) << 16) | (event.key.repeat ? LPARAM(1) << 30 : 0);
                    platform::post_message(target, WM_KEYDOWN, key, info);
                }
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) platform::window_focus(true);
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) platform::window_focus(false);
                break;
            default: break;
        }
    }
    // A stop signal, or the window's loss, closes the window: the show ends in order.
    if (target && platform::take_stop_request()) platform::post_message(target, WM_CLOSE, 0, 0);
    if (target && platform::take_window_loss()) platform::post_message(target, WM_CLOSE, 0, 0);
}

void wait_events() {
    if (SDL_WasInit(SDL_INIT_EVENTS))
        SDL_WaitEventTimeout(nullptr, 10);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The software renderer scales quickly only between textures of the
// window's own format; it would convert every pixel of the scaled picture
// one at a time. So its texture takes the window's format, and the frame is
// converted once at its own size. Other renderers take the frame as it is.
Uint32 texture_format() {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdl.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
        Uint32 window_format = SDL_GetWindowPixelFormat(sdl.window);
        if (window_format != SDL_PIXELFORMAT_UNKNOWN) return window_format;
    }
    return frame_format;
}

void upload(const platform::Frame& frame) {
    if (sdl.texel_format == frame_format) {
        SDL_UpdateTexture(sdl.texture, nullptr, frame.pixels, frame.pitch_bytes);
        return;
    }
    void* texels = nullptr;
    int texel_pitch = 0;
    if (SDL_LockTexture(sdl.texture, nullptr, &texels, &texel_pitch) != 0) return;  // the frame before stays
    SDL_ConvertPixels(frame.width, frame.height, frame_format, frame.pixels, frame.pitch_bytes, sdl.texel_format,
                      texels, texel_pitch);
    SDL_UnlockTexture(sdl.texture);
}

// The frame is made ready, then held until its slot on the show's 60 Hz
// timeline; a renderer that waits for the vertical blank then puts it on the
// desktop's next refresh. A renderer's wait alone would pace the show to the
// desktop's rate, or not at all where it does not wait.
void present(const platform::Frame& frame, bool) {
    if (sdl.renderer) {
        if (!sdl.texture) {
            sdl.texel_format = texture_format();
            sdl.texture = SDL_CreateTexture(sdl.renderer, sdl.texel_format, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                            frame.height);
        }
        int out_width = 0, out_height = 0;
        SDL_GetRendererOutputSize(sdl.renderer, &out_width, &out_height);
        SDL_Rect target = letterbox(out_width, out_height, frame.width, frame.height);
        upload(frame);
        SDL_RenderClear(sdl.renderer);
        SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &target);
    }
    sleep_until_count(sdl.pacer.present_at(platform::counter_now()));
    if (sdl.renderer) SDL_RenderPresent(sdl.renderer);
}

// The desktop comes back, and with it any box the failure shows next.
void display_released(const platform::Frame&) {
    if (!sdl.window) return;
    SDL_SetWindowFullscreen(sdl.window, 0);
    SDL_HideWindow(sdl.window);
}

void message_box(const char* text, const char* caption, UINT type) {
    Uint32 kind = type & MB_ICONERROR ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    // A box that comes while the show still covers the desktop (the sound's)
    // stays above the window instead of opening unseen behind it.
    SDL_Window* over = sdl.window && !(SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_HIDDEN) ? sdl.window : nullptr;
    print_box(caption, text);
    show_box(text, caption, kind, over);
}

// SDL asks for sound from its own thread; the pull is swapped only while
// the device is locked, so a stopped song is never pulled again.
bool audio_open(int rate, int* latency_frames) {
    if (sdl.audio_device) misuse("a second sound output was asked for while one is open");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = audio_buffer_frames;
    wanted.callback = fill_audio;
    SDL_AudioSpec obtained;
    sdl.audio_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (!sdl.audio_device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The buffer just filled waits behind the one that is playing.
    *latency_frames = 2 * obtained.samples;
    return true;
}

void audio_start(AudioPull pull, void* context) {
    if (!sdl.audio_device) return;
    SDL_LockAudioDevice(sdl.audio_device);
    sdl.audio_pull = pull;
    sdl.audio_context = context;
    SDL_UnlockAudioDevice(sdl.audio_device);
    SDL_PauseAudioDevice(sdl.audio_device, 0);
}

void audio_stop() {
    if (!sdl.audio_device) return;
    SDL_LockAudioDevice(sdl.audio_device);
    sdl.audio_pull = nullptr;
    sdl.audio_context = nullptr;
    SDL_UnlockAudioDevice(sdl.audio_device);
    SDL_PauseAudioDevice(sdl.audio_device, 1);
}

void audio_close() {
    if (!sdl.audio_device) return;
    SDL_CloseAudioDevice(sdl.audio_device);
    sdl.audio_device = 0;
    sdl.audio_pull = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void raise_thread_priority() { SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL); }

}  // namespace

namespace platform {

// Surfaces are never lost here (the memory stays as it was), nobody listens
// to OutputDebugStringA, and the device pulls its sound on its own.
const Backend& sdl_backend() {
    static const Backend calls{
        .create_window = create_window,
        .show_window = show_window,
        .destroy_window = destroy_window,
        .set_window_icon = set_window_icon,
        .set_cursor_visible = set_cursor_visible,
        .pump_events = pump_events,
        .idle = nullptr,
        .wait_events = wait_events,
        .counter = nullptr,
        .sleep = nullptr,
        .run_thread = nullptr,
        .display_565 = nullptr,
        .pitch_padding_bytes = nullptr,
        .present = present,
        .display_released = display_released,
        .surface_restored = nullptr,
        .message_box = message_box,
        .debug_text = nullptr,
        .audio_open = audio_open,
        .audio_start = audio_start,
        .audio_stop = audio_stop,
        .audio_catch_up = nullptr,
        .audio_close = audio_close,
        .raise_thread_priority = raise_thread_priority,
    };
    return calls;
}

}  // namespace platform

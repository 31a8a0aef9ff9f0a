// The SDL2 backend of the real program: a full-screen window on the desktop,
// or an ordinary one (sdl_show_in_a_window), that shows the 640×480 picture
// letter-boxed in its own shape at the 60 frames a second of the program's
// display mode (on the desktop's vertical blank where the renderer waits for
// it; through SDL's software renderer where the X server has no direct
// rendering). In a window every pixel is a crisp block; on a full screen that
// is no whole multiple of the picture it is enlarged by the whole number above
// and smoothed down from there, on renderers with a GPU. Alt+Enter and F11
// switch between the two where a window manager grants full screen, and
// never reach the program. Also: the keyboard as virtual-key messages with
// the keypad as Windows sends it, focus changes as activations, the pointer
// hidden over the picture while the program hides it, message boxes that
// Return and Escape close (each also a line on standard error), SIGINT and
// SIGTERM as the window's close (they end a box that is up), the window
// destroyed by another X client as closed too, sound through SDL's device,
// and the show's waiting loops asleep until input comes or a millisecond has
// passed. A second window or sound output asked for while one is open is the
// program's fault: a line on standard error, and the program aborts.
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

// The window and what draws into it; all of it goes with the window.
struct Screen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // draws into the window; made with it
    SDL_Texture* texture = nullptr;    // the frame on its way to the window; made at the first present
    Uint32 texel_format = 0;           // the texture's own, which may be the window's
    // The frame a whole number of times larger, smoothed down from there onto
    // a full screen; made when first needed, again when the number changes.
    SDL_Texture* enlarged = nullptr;
    int enlargement = 0;
    // Only a renderer with a GPU smooths: SDL's software one took a fifth of
    // a processor core more for it on a 1920×1080 screen, and there every
    // pixel stays a crisp block. So does it where the renderer cannot.
    bool smooths = false;
    bool window_manager = false;  // one runs: it grants full screen, and Alt+Enter switches
    bool fullscreen = false;
    SDL_Rect window_area{};        // where its inside is when it is not full screen
    platform::FrameExtents frame;  // the window manager's frame around it
    SDL_Rect picture{};            // where the frame shows, in the renderer's pixels
};

// Everything the backend holds: at most one window and one sound device,
// as the program opens them. What is not open is null or zero.
struct SdlState {
    // The command line's choice: the show in a window, `window_scale` times
    // the picture (0: the largest whole multiple that fits the desktop).
    bool start_in_window = false;
    int window_scale = 0;
    Screen screen;
    bool cursor_hidden = false;  // as the program asks (ShowCursor), window or none
    platform::FramePacer pacer;  // the show's 60 Hz timeline
    int empty_looks = 0;         // into the queue, in a row, since a frame or input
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

constexpr int looks_before_sleeping = 8;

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

// The picture as large as it fits in its own shape, filling the output's
// shorter side, centred between black bars.
SDL_Rect letterbox(int out_width, int out_height, int width, int height) {
    int w = out_width, h = out_height;
    if (int64_t(out_width) * height > int64_t(out_height) * width)
        w = int(int64_t(out_height) * width / height);
    else
        h = int(int64_t(out_width) * height / width);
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
        platform::watch_for_window_loss(info.info.x11.display, info.info.x11.window);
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

// The frame that a window manager puts around the window, where SDL's window
// is an X one.
platform::FrameExtents frame_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return platform::frame_extents(info.info.x11.display, info.info.x11.window);
    return {};
}

// The show in a window: `scale` times the picture, or for 0 the largest
// whole multiple whose window, frame and all, fits the desktop's work area
// (the desktop less its panels). Centred on it where a window manager places
// the window, at its top left where none does. The place is that of the
// window's inside, below its title bar.
SDL_Rect window_area(int scale, const platform::FrameExtents& frame, bool centred, int width, int height) {
    SDL_Rect usable{0, 0, width, height};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    int frame_width = frame.left + frame.right, frame_height = frame.top + frame.bottom;
    if (scale == 0) scale = std::max(1, std::min((usable.w - frame_width) / width, (usable.h - frame_height) / height));
    SDL_Rect area{usable.x + frame.left, usable.y + frame.top, scale * width, scale * height};
    if (centred) {
        area.x += std::max(0, (usable.w - frame_width - area.w) / 2);
        area.y += std::max(0, (usable.h - frame_height - area.h) / 2);
    }
    return area;
}

// The window at its place when it is not full screen. SDL places a window
// by its frame, as far as it knows the frame: the frame goes where the window
// is asked to be less the frame SDL knows of, which is none until the window
// has shown, and none again after full screen. A size or place that is so
// already is not asked for: SDL would wait a tenth of a second for the
// window manager to change it, and the show's frames with it.
void place_window() {
    const Screen& screen = sdl.screen;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(screen.window, &top, &left, &bottom, &right);
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(screen.window, &x, &y);
    SDL_GetWindowSize(screen.window, &width, &height);
    if (width != screen.window_area.w || height != screen.window_area.h)
        SDL_SetWindowSize(screen.window, screen.window_area.w, screen.window_area.h);
    if (x != screen.window_area.x || y != screen.window_area.y)
        SDL_SetWindowPosition(screen.window, screen.window_area.x - screen.frame.left + left,
                              screen.window_area.y - screen.frame.top + top);
}

// Where a window manager runs, the window is an ordinary one that it makes
// full-screen or gives back, so that Alt+Enter can switch at any moment.
// Where none runs, the window stays as it is made: for a full screen it
// covers the whole desktop by itself, so that the picture fills the screen
// all the same.
SDL_Window* open_window(const char* title, int width, int height) {
    const Screen& screen = sdl.screen;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    SDL_DisplayMode desktop;
    if (screen.fullscreen && screen.window_manager) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else if (screen.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        x = y = 0;
        width = desktop.w;
        height = desktop.h;
        flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    }
    return SDL_CreateWindow(title, x, y, width, height, flags);
}

bool create_window(const char* title, int width, int height) {
    if (sdl.screen.window) misuse("a second window was asked for while one is open");
    platform::catch_stop_signals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        start_failed(title, "no display to open a window on");
        return false;
    }
    // SDL ends a round of polling at a marker that it queues behind the
    // input it has, and the next round would end at it before the input
    // that came since. Without the marker every poll takes all there is.
    SDL_EventState(SDL_POLLSENTINEL, SDL_IGNORE);
    if (!shows_on_a_display()) {
        std::fprintf(stderr,
                     "morvane: there is no display to show on here (no X11 or Wayland session, no "
                     "console display); to record the show to a video instead: morvane --record morvane.mp4\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    // On X, what the desktop offers decides two things (desktop.h says why):
    // full-screen, which only a window manager grants, and SDL would wait a
    // tenth of a second for in vain where none runs (the window covers the
    // desktop by itself); and the renderer, SDL's own software one where
    // OpenGL would be software too, unless SDL_RENDER_DRIVER asks for one.
    platform::Desktop offers{true, true};
    bool on_x = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    if (on_x) offers = platform::look_at_desktop();
    bool software = !offers.direct_rendering && !SDL_getenv("SDL_RENDER_DRIVER");
    Screen& screen = sdl.screen;
    screen.window_manager = offers.window_manager;
    screen.fullscreen = !sdl.start_in_window;
    screen.window = open_window(title, width, height);
    if (!screen.window) {
        start_failed(title, "cannot open a window");
        return false;
    }
    // The window's size and place are known before it shows, from the frame
    // that the window manager will put around it.
    platform::FrameExtents frame = screen.window_manager && on_x ? frame_of(screen.window) : platform::FrameExtents{};
    screen.window_area = window_area(sdl.window_scale, frame, screen.window_manager, width, height);
    screen.frame = frame;
    if (!screen.fullscreen) place_window();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (software) {
        // The window's own memory, shared with the X server: no OpenGL behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else {
        screen.renderer = SDL_CreateRenderer(screen.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    if (!screen.renderer) screen.renderer = SDL_CreateRenderer(screen.window, -1, SDL_RENDERER_SOFTWARE);
    if (!screen.renderer) {
        start_failed(title, "cannot draw into the window");  // the window is still hidden
        SDL_DestroyWindow(screen.window);
        screen = Screen{};
        return false;
    }
    SDL_RendererInfo info;
    screen.smooths = SDL_GetRendererInfo(screen.renderer, &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE);
    watch_window(screen.window);
    SDL_SetRenderDrawColor(screen.renderer, 0, 0, 0, 255);
    SDL_RenderClear(screen.renderer);
    SDL_RenderPresent(screen.renderer);
    return true;
}

bool window_shown() { return sdl.screen.window && !(SDL_GetWindowFlags(sdl.screen.window) & SDL_WINDOW_HIDDEN); }

void show_window(bool visible) {
    if (!sdl.screen.window) return;
    if (visible) {
        SDL_ShowWindow(sdl.screen.window);
        SDL_RaiseWindow(sdl.screen.window);
    } else {
        SDL_HideWindow(sdl.screen.window);
    }
}

void destroy_window() {
    if (sdl.screen.enlarged) SDL_DestroyTexture(sdl.screen.enlarged);
    if (sdl.screen.texture) SDL_DestroyTexture(sdl.screen.texture);
    if (sdl.screen.renderer) SDL_DestroyRenderer(sdl.screen.renderer);
    if (sdl.screen.window) SDL_DestroyWindow(sdl.screen.window);
    platform::stop_watching_for_window_loss();
    sdl.screen = Screen{};
}

void set_window_icon(const unsigned char* ico, size_t size) {
    platform::IconImage icon;
    if (!sdl.screen.window || !platform::decode_icon(ico, size, icon)) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.argb.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(sdl.screen.window, surface);
    SDL_FreeSurface(surface);
}

// A full screen is all show; in a window the pointer is over the show only
// over the picture, not over the bars that a resized window puts beside it.
bool pointer_over_picture() {
    const Screen& screen = sdl.screen;
    if (!screen.window || screen.fullscreen || SDL_GetMouseFocus() != screen.window) return true;
    int x = 0, y = 0, window_width = 1, window_height = 1, out_width = 1, out_height = 1;
    SDL_GetMouseState(&x, &y);
    SDL_GetWindowSize(screen.window, &window_width, &window_height);
    if (screen.renderer) SDL_GetRendererOutputSize(screen.renderer, &out_width, &out_height);
    // The renderer's pixels may be finer than the window's points.
    SDL_Point at{int(int64_t(x) * out_width / window_width), int(int64_t(y) * out_height / window_height)};
    return SDL_PointInRect(&at, &screen.picture);
}

void update_cursor() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    int wanted = sdl.cursor_hidden && pointer_over_picture() ? SDL_DISABLE : SDL_ENABLE;
    if (SDL_ShowCursor(SDL_QUERY) != wanted) SDL_ShowCursor(wanted);
}

void set_cursor_visible(bool visible) {
    sdl.cursor_hidden = !visible;
    update_cursor();
}

// The enlargement that smooths the frame onto a full screen whose picture is
// no whole multiple of it: the whole number just above; 0 where nearest
// neighbour alone keeps every pixel the same size (a whole multiple, and any
// picture in a window).
int enlargement_for(const SDL_Rect& picture, int width, int height) {
    if (!sdl.screen.fullscreen || !sdl.screen.smooths) return 0;
    if (picture.w % width == 0 && picture.h % height == 0) return 0;
    return std::max(picture.w / width, picture.h / height) + 1;
}

// The render-target texture for an enlargement; null where the renderer
// cannot have one, and then it is not asked again.
SDL_Texture* enlarged_texture(int enlargement, int width, int height) {
    Screen& screen = sdl.screen;
    if (screen.enlarged && screen.enlargement == enlargement) return screen.enlarged;
    if (screen.enlarged) SDL_DestroyTexture(screen.enlarged);
    // A renderer with a GPU draws into 32-bit targets on every driver, into
    // 16-bit ones not on all.
    screen.enlarged = SDL_RenderTargetSupported(screen.renderer)
                          ? SDL_CreateTexture(screen.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                              width * enlargement, height * enlargement)
                          : nullptr;
    screen.enlargement = enlargement;
    if (!screen.enlarged || SDL_SetTextureScaleMode(screen.enlarged, SDL_ScaleModeLinear) != 0) {
        if (screen.enlarged) SDL_DestroyTexture(screen.enlarged);
        screen.enlarged = nullptr;
        screen.smooths = false;
    }
    return screen.enlarged;
}

// The frame in the texture onto the renderer's output, for the window's size
// as it is now.
void draw_picture() {
    Screen& screen = sdl.screen;
    int width = 0, height = 0, out_width = 0, out_height = 0;
    SDL_QueryTexture(screen.texture, nullptr, nullptr, &width, &height);
    SDL_GetRendererOutputSize(screen.renderer, &out_width, &out_height);
    SDL_Rect picture = letterbox(out_width, out_height, width, height);
    if (!SDL_RectEquals(&picture, &screen.picture)) {
        screen.picture = picture;
        update_cursor();  // the pointer may be over the picture now, or over a bar
    }
    SDL_Texture* source = screen.texture;
    // Sharp bilinear: each pixel first a crisp block a whole number of times
    // larger, then smoothed down, so that every pixel shows the same width;
    // nearest neighbour alone would make some columns wider than others,
    // and a turning zoom would shimmer.
    if (int enlargement = enlargement_for(screen.picture, width, height))
        if (SDL_Texture* enlarged = enlarged_texture(enlargement, width, height)) {
            SDL_SetRenderTarget(screen.renderer, enlarged);
            SDL_RenderCopy(screen.renderer, screen.texture, nullptr, nullptr);
            SDL_SetRenderTarget(screen.renderer, nullptr);
            source = enlarged;
        }
    SDL_RenderClear(screen.renderer);
    SDL_RenderCopy(screen.renderer, source, nullptr, &screen.picture);
}

// The window changed its size or was uncovered: the frame on screen is drawn
// again for it at once, as the show may be waiting and not flip for seconds.
// Before the first frame there is none: the window's first exposures, which
// come as the show starts, cost the start nothing.
void redraw() {
    if (!window_shown() || !sdl.screen.renderer || !sdl.screen.texture) return;
    draw_picture();
    SDL_RenderPresent(sdl.screen.renderer);
}

// Alt+Enter and F11: a window manager makes the window full-screen or gives
// the window back where it was; the show goes on meanwhile, and the frame on
// screen is drawn again when the window's new size comes (redraw). Where no
// window manager runs there is nothing to switch.
bool switches_screen(const SDL_Keysym& keysym) {
    bool enter = keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER;
    return keysym.sym == SDLK_F11 || (enter && (keysym.mod & KMOD_ALT));
}

void switch_screen() {
    Screen& screen = sdl.screen;
    if (!screen.window_manager || !window_shown()) return;
    if (screen.fullscreen) {
        if (SDL_SetWindowFullscreen(screen.window, 0) != 0) return;
        place_window();
    } else {
        SDL_GetWindowPosition(screen.window, &screen.window_area.x, &screen.window_area.y);
        SDL_GetWindowSize(screen.window, &screen.window_area.w, &screen.window_area.h);
        if (SDL_SetWindowFullscreen(screen.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    }
    screen.fullscreen = !screen.fullscreen;
    update_cursor();
}

void pump_events() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    HWND target = platform::current_window();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        sdl.empty_looks = 0;
        switch (event.type) {
            case SDL_QUIT: platform::post_message(target, WM_CLOSE, 0, 0); break;
            case SDL_KEYDOWN:
                if (switches_screen(event.key.keysym)) {
                    if (!event.key.repeat) switch_screen();
                } else if (WPARAM key = virtual_key(event.key.keysym)) {
                    // Repeat count 1, the scan code, and bit 30 for an auto-repeat.
                    LPARAM info =
                        1 | (LPARAM(event.key.keysym.scancode & 0xFF) << 16) | (event.key.repeat ? LPARAM(1) << 30 : 0);
                    platform::post_message(target, WM_KEYDOWN, key, info);
                }
                break;
            case SDL_MOUSEMOTION: update_cursor(); break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: platform::window_focus(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: platform::window_focus(false); break;
                    case SDL_WINDOWEVENT_ENTER: update_cursor(); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_EXPOSED: redraw(); break;
                    default: break;
                }
                break;
            default: break;
        }
    }
    // A stop signal, or the window's loss, closes the window: the show ends in order.
    if (target && platform::take_stop_request()) platform::post_message(target, WM_CLOSE, 0, 0);
    if (target && platform::take_window_loss()) platform::post_message(target, WM_CLOSE, 0, 0);
}

// The show waits for the song in loops that ask the queue again and again;
// a millisecond's sleep between the asks, cut short by any input, keeps a
// processor core from spinning and still sees a key, the window's close and
// the song's next order within a few milliseconds.
// A waiting loop looks into the queue again and again until the song or the
// clock says it is time; past its first few looks it sleeps a millisecond
// at each, so that a wait costs next to nothing and input is still seen at
// once. A scene that draws looks once a frame and never sleeps here, nor
// do the few looks of a scene's start (SDL's own wait for input took up to
// ten milliseconds a look there).
void idle() {
    if (++sdl.empty_looks <= looks_before_sleeping) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    if (SDL_GetRendererInfo(sdl.screen.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
        Uint32 window_format = SDL_GetWindowPixelFormat(sdl.screen.window);
        if (window_format != SDL_PIXELFORMAT_UNKNOWN) return window_format;
    }
    return frame_format;
}

void upload(const platform::Frame& frame) {
    if (sdl.screen.texel_format == frame_format) {
        SDL_UpdateTexture(sdl.screen.texture, nullptr, frame.pixels, frame.pitch_bytes);
        return;
    }
    void* texels = nullptr;
    int texel_pitch = 0;
    if (SDL_LockTexture(sdl.screen.texture, nullptr, &texels, &texel_pitch) != 0) return;  // the frame before stays
    SDL_ConvertPixels(frame.width, frame.height, frame_format, frame.pixels, frame.pitch_bytes, sdl.screen.texel_format,
                      texels, texel_pitch);
    SDL_UnlockTexture(sdl.screen.texture);
}

// The frame is made ready, then held until its slot on the show's 60 Hz
// timeline; a renderer that waits for the vertical blank then puts it on the
// desktop's next refresh. A renderer's wait alone would pace the show to the
// desktop's rate, or not at all where it does not wait.
void present(const platform::Frame& frame, bool) {
    sdl.empty_looks = 0;
    Screen& screen = sdl.screen;
    if (screen.renderer) {
        if (!screen.texture) {
            screen.texel_format = texture_format();
            screen.texture = SDL_CreateTexture(screen.renderer, screen.texel_format, SDL_TEXTUREACCESS_STREAMING,
                                               frame.width, frame.height);
        }
        upload(frame);
        draw_picture();
    }
    sleep_until_count(sdl.pacer.present_at(platform::counter_now()));
    if (screen.renderer) SDL_RenderPresent(screen.renderer);
}

// The desktop comes back, and with it any box the failure shows next.
void display_released(const platform::Frame&) {
    if (!sdl.screen.window) return;
    SDL_SetWindowFullscreen(sdl.screen.window, 0);
    SDL_HideWindow(sdl.screen.window);
    sdl.screen.fullscreen = false;
}

void message_box(const char* text, const char* caption, UINT type) {
    Uint32 kind = type & MB_ICONERROR ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    // A box that comes while the show still covers the desktop (the sound's)
    // stays above the window instead of opening unseen behind it.
    SDL_Window* over = window_shown() ? sdl.screen.window : nullptr;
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

void sdl_show_in_a_window(int scale) {
    sdl.start_in_window = true;
    sdl.window_scale = scale;
}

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
        .idle = idle,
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

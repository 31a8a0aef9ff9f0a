#include "backends/sdl/screen.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "backends/sdl/boxes.h"
#include "backends/sdl/window_loss.h"
#include "standin/ico.h"

namespace sdl {

namespace {

// The show's frames are 5-6-5, the display's format here.
constexpr Uint32 frame_format = SDL_PIXELFORMAT_RGB565;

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

// The X window behind SDL's, where there is one.
bool x11_window(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

// Errors about the window from now on tell that another client destroyed it.
void watch_window(SDL_Window* shown) {
    SDL_SysWMinfo info;
    if (x11_window(shown, info)) watch_for_window_loss(info.info.x11.display, info.info.x11.window);
}

// The frame that a window manager puts around the window, where SDL's window
// is an X one.
FrameExtents frame_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (x11_window(window, info)) return frame_extents(info.info.x11.display, info.info.x11.window);
    return {};
}

// The show in a window: `scale` times the picture, or for 0 the largest
// whole multiple whose window, frame and all, fits the desktop's work area
// (the desktop less its panels). Centred on it where a window manager places
// the window, at its top left where none does. The place is that of the
// window's inside, below its title bar.
SDL_Rect window_area(int scale, const FrameExtents& frame, bool centred, int width, int height) {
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
void place_window(const Screen& screen) {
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
SDL_Window* open_window(const Screen& screen, const char* title, int width, int height) {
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

// A full screen is all show; in a window the pointer is over the show only
// over the picture, not over the bars that a resized window puts beside it.
bool pointer_over_picture(const Screen& screen) {
    if (!screen.window || screen.fullscreen || SDL_GetMouseFocus() != screen.window) return true;
    int x = 0, y = 0, window_width = 1, window_height = 1, out_width = 1, out_height = 1;
    SDL_GetMouseState(&x, &y);
    SDL_GetWindowSize(screen.window, &window_width, &window_height);
    if (screen.renderer) SDL_GetRendererOutputSize(screen.renderer, &out_width, &out_height);
    // The renderer's pixels may be finer than the window's points.
    SDL_Point at{int(int64_t(x) * out_width / window_width), int(int64_t(y) * out_height / window_height)};
    return SDL_PointInRect(&at, &screen.picture);
}

// The enlargement that smooths the frame onto a full screen whose picture is
// no whole multiple of it: the whole number just above; 0 where nearest
// neighbour alone keeps every pixel the same size (a whole multiple, and any
// picture in a window).
int enlargement_for(const Screen& screen, int width, int height) {
    if (!screen.fullscreen || !screen.smooths) return 0;
    if (screen.picture.w % width == 0 && screen.picture.h % height == 0) return 0;
    return std::max(screen.picture.w / width, screen.picture.h / height) + 1;
}

// The render-target texture for an enlargement; null where the renderer
// cannot have one, and then it is not asked again.
SDL_Texture* enlarged_texture(Screen& screen, int enlargement, int width, int height) {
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
void draw_picture(Screen& screen) {
    int width = 0, height = 0, out_width = 0, out_height = 0;
    SDL_QueryTexture(screen.texture, nullptr, nullptr, &width, &height);
    SDL_GetRendererOutputSize(screen.renderer, &out_width, &out_height);
    SDL_Rect picture = letterbox(out_width, out_height, width, height);
    if (!SDL_RectEquals(&picture, &screen.picture)) {
        screen.picture = picture;
        update_cursor(screen);  // the pointer may be over the picture now, or over a bar
    }
    SDL_Texture* source = screen.texture;
    // Sharp bilinear: each pixel first a crisp block a whole number of times
    // larger, then smoothed down, so that every pixel shows the same width;
    // nearest neighbour alone would make some columns wider than others,
    // and a turning zoom would shimmer.
    if (int enlargement = enlargement_for(screen, width, height))
        if (SDL_Texture* enlarged = enlarged_texture(screen, enlargement, width, height)) {
            SDL_SetRenderTarget(screen.renderer, enlarged);
            SDL_RenderCopy(screen.renderer, screen.texture, nullptr, nullptr);
            SDL_SetRenderTarget(screen.renderer, nullptr);
            source = enlarged;
        }
    SDL_RenderClear(screen.renderer);
    SDL_RenderCopy(screen.renderer, source, nullptr, &screen.picture);
}

// The software renderer scales quickly only between textures of the
// window's own format; it would convert every pixel of the scaled picture
// one at a time. So its texture takes the window's format, and the frame is
// converted once at its own size. Other renderers take the frame as it is.
Uint32 texture_format(const Screen& screen) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(screen.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
        Uint32 window_format = SDL_GetWindowPixelFormat(screen.window);
        if (window_format != SDL_PIXELFORMAT_UNKNOWN) return window_format;
    }
    return frame_format;
}

void upload(Screen& screen, const platform::Frame& frame) {
    if (screen.texel_format == frame_format) {
        SDL_UpdateTexture(screen.texture, nullptr, frame.pixels, frame.pitch_bytes);
        return;
    }
    void* texels = nullptr;
    int texel_pitch = 0;
    if (SDL_LockTexture(screen.texture, nullptr, &texels, &texel_pitch) != 0) return;  // the frame before stays
    SDL_ConvertPixels(frame.width, frame.height, frame_format, frame.pixels, frame.pitch_bytes, screen.texel_format,
                      texels, texel_pitch);
    SDL_UnlockTexture(screen.texture);
}

}  // namespace

// On X, what the desktop offers decides two things (desktop.h says why):
// full-screen, which only a window manager grants, and SDL would wait a
// tenth of a second for in vain where none runs (the window covers the
// desktop by itself); and the renderer, SDL's own software one where OpenGL
// would be software too, unless SDL_RENDER_DRIVER asks for one.
bool open_screen(Screen& screen, const char* title, int width, int height, bool in_a_window, int scale) {
    Desktop offers{true, true};
    bool on_x = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    if (on_x) offers = look_at_desktop();
    bool software = !offers.direct_rendering && !SDL_getenv("SDL_RENDER_DRIVER");
    screen = Screen{};
    screen.window_manager = offers.window_manager;
    screen.fullscreen = !in_a_window;
    screen.window = open_window(screen, title, width, height);
    if (!screen.window) {
        start_failed(title, "cannot open a window");
        return false;
    }
    // The window's size and place are known before it shows, from the frame
    // that the window manager will put around it.
    FrameExtents frame = screen.window_manager && on_x ? frame_of(screen.window) : FrameExtents{};
    screen.window_area = window_area(scale, frame, screen.window_manager, width, height);
    screen.frame = frame;
    if (!screen.fullscreen) place_window(screen);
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

void close_screen(Screen& screen) {
    if (screen.enlarged) SDL_DestroyTexture(screen.enlarged);
    if (screen.texture) SDL_DestroyTexture(screen.texture);
    if (screen.renderer) SDL_DestroyRenderer(screen.renderer);
    if (screen.window) SDL_DestroyWindow(screen.window);
    stop_watching_for_window_loss();
    screen = Screen{};
    update_cursor(screen);
}

bool screen_shown(const Screen& screen) {
    return screen.window && !(SDL_GetWindowFlags(screen.window) & SDL_WINDOW_HIDDEN);
}

void show_screen(Screen& screen, bool visible) {
    if (visible) {
        SDL_ShowWindow(screen.window);
        SDL_RaiseWindow(screen.window);
    } else {
        SDL_HideWindow(screen.window);
    }
}

void set_screen_icon(Screen& screen, const unsigned char* ico, size_t size) {
    platform::IconImage icon;
    if (!platform::decode_icon(ico, size, icon)) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.argb.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(screen.window, surface);
    SDL_FreeSurface(surface);
}

void update_cursor(Screen& screen) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    int wanted = screen.cursor_hidden && pointer_over_picture(screen) ? SDL_DISABLE : SDL_ENABLE;
    if (SDL_ShowCursor(SDL_QUERY) != wanted) SDL_ShowCursor(wanted);
}

void draw_frame(Screen& screen, const platform::Frame& frame) {
    if (!screen.renderer) return;
    if (!screen.texture) {
        screen.texel_format = texture_format(screen);
        screen.texture = SDL_CreateTexture(screen.renderer, screen.texel_format, SDL_TEXTUREACCESS_STREAMING,
                                           frame.width, frame.height);
    }
    upload(screen, frame);
    draw_picture(screen);
}

void show_drawn(Screen& screen) {
    if (screen.renderer) SDL_RenderPresent(screen.renderer);
}

// The show may be waiting and not flip for seconds. Before the first frame
// there is none: the window's first exposures, which come as the show
// starts, cost the start nothing.
void redraw(Screen& screen) {
    if (!screen_shown(screen) || !screen.renderer || !screen.texture) return;
    draw_picture(screen);
    SDL_RenderPresent(screen.renderer);
}

// A window manager makes the window full-screen or gives the window back
// where it was; the show goes on meanwhile, and the frame on screen is drawn
// again when the window's new size comes (redraw). Where no window manager
// runs there is nothing to switch.
void switch_screen(Screen& screen) {
    if (!screen.window_manager || !screen_shown(screen)) return;
    if (screen.fullscreen) {
        if (SDL_SetWindowFullscreen(screen.window, 0) != 0) return;
        place_window(screen);
    } else {
        SDL_GetWindowPosition(screen.window, &screen.window_area.x, &screen.window_area.y);
        SDL_GetWindowSize(screen.window, &screen.window_area.w, &screen.window_area.h);
        if (SDL_SetWindowFullscreen(screen.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    }
    screen.fullscreen = !screen.fullscreen;
    update_cursor(screen);
}

void give_desktop_back(Screen& screen) {
    SDL_SetWindowFullscreen(screen.window, 0);
    SDL_HideWindow(screen.window);
    screen.fullscreen = false;
}

}  // namespace sdl

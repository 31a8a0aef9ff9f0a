/*
 * Shows a one-button message box through SDL and reports failed starts with it. The box call runs
 * between the construction and destruction of two helpers, one tying the box's process to the
 * program and one giving the box the keyboard. A failed start goes to standard error first, then
 * into a box.
 */
#include "backends/sdl/boxes.h"

#include <SDL_messagebox.h>
#include <windows.h>

#include <cstdio>

#include "backends/sdl/box_colours.h"
#include "backends/sdl/box_focus.h"
#include "backends/sdl/box_guard.h"
#include "backends/sdl/stop_signals.h"

namespace sdl {

namespace {

// SDL's own colours, unless the screen cannot show them as they are: then
// its black and white (as SDL takes them: a pixel value in three bytes).
const SDL_MessageBoxColorScheme* box_colours(SDL_MessageBoxColorScheme& scheme) {
    ScreenPixels pixels;
    if (!box_needs_screen_pixels(pixels)) return nullptr;
    // The pixel value 0x000001 becomes red 0, green 0, blue 1; bits above the lowest 24 are
    // dropped.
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

}  // namespace

bool show_box(const char* text, const char* caption, bool error, SDL_Window* over) {
    if (stop_signalled()) return false;
    // One button carries both flags, so Return and Escape both press OK.
    SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK,
                                "OK"};
    SDL_MessageBoxColorScheme scheme;
    Uint32 kind = error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData box{kind, over, caption, text, 1, &ok, box_colours(scheme)};
    int pressed = 0;
    // Both helpers must exist before SDL forks, so their threads are already running; they stop in
    // reverse order after the call.
    BoxGuard guard;
    BoxFocus focus(caption);
    return SDL_ShowMessageBox(&box, &pressed) == 0;
}

void start_failed(const char* title, const char* what) {
    char text[512];
    // SDL's error is copied before the box makes SDL calls that could replace it; text beyond 511
    // characters is cut.
    std::snprintf(text, sizeof text, "%s (%s)", what, SDL_GetError());
    std::fprintf(stderr, "morvane: %s\n", text);
    show_box(text, title, true, nullptr);
}

}  // namespace sdl

// The SDL backend's window and what it shows: full screen on the desktop, or
// an ordinary window, with the 640×480 picture letter-boxed in its own
// shape. In a window every pixel is a crisp block; on a full screen that is
// no whole multiple of the picture it is enlarged by the whole number above
// and smoothed down from there, on renderers with a GPU (through SDL's
// software renderer where the X server has no direct rendering). Alt+Enter
// and F11 switch between the two where a window manager grants full screen.
// The pointer hides over the picture while the program hides it.
#pragma once

#include <SDL.h>

#include <cstddef>

#include "backends/sdl/desktop.h"
#include "standin/backend.h"

namespace sdl {

// The window and what draws into it; all of it goes with the window.
struct Screen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // draws into the window; made with it
    SDL_Texture* texture = nullptr;    // the frame on its way to the window; made at the first frame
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
    SDL_Rect window_area{};      // where its inside is when it is not full screen
    FrameExtents frame;          // the window manager's frame around it
    SDL_Rect picture{};          // where the frame shows, in the renderer's pixels
    bool cursor_hidden = false;  // over the picture, as the program asks (ShowCursor)
};

// Opens the window for a picture of width × height, hidden: full screen, or
// `in_a_window` `scale` times the picture (0: the largest whole multiple
// that fits the desktop). False, said on a line and in a box, where none can
// be had. SDL's video is running.
bool open_screen(Screen& screen, const char* title, int width, int height, bool in_a_window, int scale);
// Closes it, and the pointer shows again.
void close_screen(Screen& screen);
bool screen_shown(const Screen& screen);
void show_screen(Screen& screen, bool visible);
void set_screen_icon(Screen& screen, const unsigned char* ico, size_t size);
// The pointer as the program and its place ask: hidden over the picture
// while the program hides it, shown over the bars and elsewhere.
void update_cursor(Screen& screen);

// The frame made ready to go on screen, and then put there.
void draw_frame(Screen& screen, const platform::Frame& frame);
void show_drawn(Screen& screen);
// The window changed its size or was uncovered: the frame on screen again.
void redraw(Screen& screen);
// Alt+Enter and F11: full screen or the window, as it was before.
void switch_screen(Screen& screen);
// The display is no longer the program's: the window leaves full screen and
// hides, so that the desktop comes back, and with it any box shown next.
void give_desktop_back(Screen& screen);

}  // namespace sdl

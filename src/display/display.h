// The display device: DirectDraw in exclusive full-screen mode at 640×480
// with 16 bits per pixel and one back buffer, and the small helpers through
// which every scene creates, fills, restores and shows its surfaces.
#pragma once

#include <ddraw.h>

#include <cstdint>

#include "display/pictures.h"

constexpr int screen_width = 640;
constexpr int screen_height = 480;

extern LPDIRECTDRAW ddraw;
extern LPDIRECTDRAW2 ddraw2;
extern LPDIRECTDRAWSURFACE front_surface;
extern LPDIRECTDRAWSURFACE back_surface;
extern bool pixel_565;  // the display's green field has 6 bits

// 0 when the display is open; 1 after its failure has been reported.
int InitDirectDraw(HWND window);
// Releases the display objects, and with them every surface made on them:
// the back buffer and each pointer that create_offscreen_surface filled are
// null afterwards. Harmless when they are gone already.
void ReleaseDirectDraw();

// The display-open check: when the display has been released it sets
// abort_flag and returns true, and the step draws nothing.
bool display_gone();

// What a frame step or a waiting loop finds when it looks at the display.
// A switch to another window takes the full-screen display away and loses
// the surfaces in its memory; the show goes on meanwhile on its clock.
enum class DisplayState {
    ready,     // draw as usual
    restored,  // it was lost and is back: whatever the scene shows must be drawn again
    away,      // another window has it: draw nothing, look again later
    gone,      // released after a failure, or a restored picture's redraw failed and was reported
};
// Restores what a switch away lost: the flipping chain, then every off-screen
// surface, drawing each one's picture into it again (a surface that a scene
// rewrites every frame is only restored). While the display is away the
// look pauses before it answers, so that a loop that looks again and again
// does not keep a processor busy.
DisplayState look_at_display();

// What a frame step does, as the display's look at the frame's start decides.
enum class FrameStart {
    draw,  // ready, or restored and drawn again
    skip,  // away: nothing is drawn, and the scene goes on by its clock
    stop,  // gone: released (abort_flag is set), or a redraw failed and was reported
};
// The start of every frame step: the display-open check, then the look at
// the display. After a restore, `redraw` brings back what the scene's frames
// do not draw anew, true when it failed and has been reported; a scene whose
// frames draw everything names none. The drawing loop's look into the queue
// this frame never waits (count_looks_afresh).
FrameStart start_frame(bool (*redraw)() = nullptr);

// Clears both buffers of the flipping chain to black: a scene that draws
// over what the screen held finds undefined memory after a restore. A
// buffer that cannot be locked stays as it is; false, as a redraw that
// cannot fail.
bool clear_display();

// Creates an off-screen surface: first with `first_caps`, then, should that
// fail, in system memory. True when both failed and have been reported (the
// second through `system_label`, then fatal_error(function_name, no_ram)).
// The display keeps the address of `surface` and nulls it when it is
// released, so `surface` must live until then.
bool create_offscreen_surface(LPDIRECTDRAWSURFACE& surface, int width, int height, DWORD first_caps,
                              const char* system_label, const char* function_name, const char* no_ram);

// A surface locked for pixel access.
struct LockedSurface {
    uint16_t* pixels = nullptr;  // null when the lock came without an address
    int pitch = 0;               // pixels from one row to the next

    uint16_t* row(int y) const { return pixels + y * pitch; }
};

// What became of a display call in a frame: done; lost with a switch away
// (not a failure: nothing is reported, the frame is given up, and the next
// frame's look at the display restores the surfaces or pauses while they
// are away); or failed and reported with its label.
enum class Drawing { done, lost, failed };
Drawing drawing(const char* label, HRESULT result);

// Locks the whole surface. A lock granted without an address is done, with
// null pixels.
Drawing lock_surface(LPDIRECTDRAWSURFACE surface, const char* label, LockedSurface& locked);

// Copies a picture of width × height pixels, top row first, into a locked surface.
void copy_picture(const LockedSurface& locked, const uint16_t* picture, int width, int height);

// Makes the key colour of the surface's pixels transparent for source blits.
void set_colour_key(LPDIRECTDRAWSURFACE surface);

// How a picture gets a surface of its own.
struct PictureSurface {
    int width;
    int height;
    const char* system_label;   // of the second attempt to create it
    const char* function_name;  // of the "Fehler" box when both attempts fail
    const char* no_ram;
    const char* lock_label;
    const char* no_address_function;  // of the "Fehler" box for a lock without an address
    bool keyed;                       // its key colour is transparent
};
// A picture on a surface of its own: created as above (first without a
// memory preference), filled through a lock, then colour-keyed where asked.
// The display keeps the picture, to draw it again after a switch away. True
// when it failed and has been reported.
bool create_picture_surface(LPDIRECTDRAWSURFACE& surface, PictureBuffer picture, const PictureSurface& how);
// Releases an off-screen surface before the display goes, with its picture.
void release_offscreen_surface(LPDIRECTDRAWSURFACE& surface);

// The display device: DirectDraw in exclusive full-screen mode at 640×480
// with 16 bits per pixel and one back buffer, and the small helpers through
// which every scene creates, fills, restores and shows its surfaces.
#pragma once

#include <ddraw.h>

#include <cstdint>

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

// The display-open check of a frame step: when the display has been released
// it sets abort_flag and returns true, and the step draws nothing.
bool display_gone();
// Restores the primary surface and the back buffer when they were lost.
void restore_lost_surfaces();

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

// Locks the whole surface. True when the lock was refused and reported with
// `label`; a lock granted without an address returns false with null pixels.
bool lock_surface(LPDIRECTDRAWSURFACE surface, const char* label, LockedSurface& locked);

// Copies a picture of width × height pixels, top row first, into a locked surface.
void copy_picture(const LockedSurface& locked, const uint16_t* picture, int width, int height);

// Makes the key colour of the surface's pixels transparent for source blits.
void set_colour_key(LPDIRECTDRAWSURFACE surface);

// A picture with transparent parts on a surface of its own: created as above
// (first without a memory preference), filled through a lock reported with
// `lock_label`, then colour-keyed. True when it failed and has been reported;
// a lock without an address is reported as the program's own failure.
bool create_keyed_picture_surface(LPDIRECTDRAWSURFACE& surface, const uint16_t* picture, int width, int height,
                                  const char* system_label, const char* function_name, const char* no_ram,
                                  const char* lock_label);

#include "display/display.h"

#include <algorithm>
#include <vector>

#include "display/errors.h"
#include "display/pictures.h"
#include "base/show.h"

LPDIRECTDRAW ddraw = nullptr;
LPDIRECTDRAW2 ddraw2 = nullptr;
LPDIRECTDRAWSURFACE front_surface = nullptr;
LPDIRECTDRAWSURFACE back_surface = nullptr;
bool pixel_565 = false;

namespace {

constexpr DWORD exclusive_full_screen = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE;
constexpr DWORD green_mask_555 = 0x03E0;
constexpr DWORD display_bits = 16;

// A pause of a look at the display while it is away: long enough that a
// waiting loop costs next to nothing, short enough that the show is back
// within a frame of the switch back.
constexpr DWORD away_pause_ms = 10;

// An off-screen surface of the open display: where the scene holds it, which
// is nulled when the display goes (nothing may reach it afterwards), and the
// picture it shows, drawn into it again after a restore (none for a surface
// that its scene rewrites every frame).
struct Offscreen {
    LPDIRECTDRAWSURFACE* holder;
    PictureBuffer picture;
    PictureSurface how;
};
std::vector<Offscreen> offscreens;
// The last look found the display away, and no look has found it back yet.
bool display_was_away = false;

Offscreen* offscreen_of(LPDIRECTDRAWSURFACE* holder) {
    for (auto& o : offscreens)
        if (o.holder == holder) return &o;
    return nullptr;
}

DDSURFACEDESC cleared_surface_desc() {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    return desc;
}

// A failed set-up step: its result has been reported (or, for the creation
// of the DirectDraw object, not); fatal_error closes what is open.
int init_failed(const char* message) {
    fatal_error("InitDirectDraw", message);
    return 1;
}

}  // namespace

int InitDirectDraw(HWND window) {
    if (DirectDrawCreate(nullptr, &ddraw, nullptr) != DD_OK)
        return init_failed("konnte kein DirectDraw-Objekt anlegen!");
    if (report_dx_error("SETCOOPERATIVELEVEL", ddraw->SetCooperativeLevel(window, exclusive_full_screen)))
        return init_failed("Umschaltung auf den Bildschirmexclusiv-Modus ist fehlgeschlagen!");
    if (report_dx_error("Queryinterface", ddraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<LPVOID*>(&ddraw2))))
        return init_failed("DDraw-Interface Fehler");
    if (report_dx_error("Setdisplaymode", ddraw2->SetDisplayMode(screen_width, screen_height, display_bits, 0, 0)))
        return init_failed("der gewünschte Grafikmodus wird von der Hardware nicht unterstützt!");

    DDSURFACEDESC primary = cleared_surface_desc();
    primary.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    primary.dwBackBufferCount = 1;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    if (report_dx_error("CREATESURFACE screen", ddraw2->CreateSurface(&primary, &front_surface, nullptr)))
        return init_failed("der primäre Screen konnte nicht aktiviert werden");

    // Only the green mask decides; a format that cannot be read leaves it at
    // 0, which counts as 5-6-5, the common layout.
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(format);
    front_surface->GetPixelFormat(&format);
    pixel_565 = format.dwGBitMask != green_mask_555;

    DDSCAPS back_caps{DDSCAPS_BACKBUFFER};
    if (report_dx_error("getattachtedsurface", front_surface->GetAttachedSurface(&back_caps, &back_surface)))
        return init_failed("der backbuffer konnte nicht aktiviert werden");
    return 0;
}

void ReleaseDirectDraw() {
    if (front_surface) front_surface->Release();  // takes the back buffer with it
    if (ddraw2) ddraw2->Release();
    if (ddraw) ddraw->Release();  // takes the off-screen surfaces with it
    ddraw = nullptr;
    ddraw2 = nullptr;
    front_surface = nullptr;
    back_surface = nullptr;
    for (auto& o : offscreens) *o.holder = nullptr;
    offscreens.clear();
    display_was_away = false;
}

bool display_gone() {
    if (front_surface) return false;
    abort_flag = true;
    return true;
}

namespace {

// A restored surface's memory is undefined: its picture goes into it again.
Drawing draw_picture(LPDIRECTDRAWSURFACE surface, const uint16_t* picture, const PictureSurface& how) {
    LockedSurface locked;
    if (Drawing d = lock_surface(surface, how.lock_label, locked); d != Drawing::done) return d;
    if (!locked.pixels) {
        surface->Unlock(nullptr);
        fatal_error(how.no_address_function, "surfacep ist NULL");
        return Drawing::failed;
    }
    copy_picture(locked, picture, how.width, how.height);
    surface->Unlock(nullptr);
    return Drawing::done;
}

// In front by the last activation that the window heard of, or by the
// system's own word: a deactivation taken in only after the focus had come
// back (a switch away and back quicker than the show's look into its
// queue) must not leave the show waiting for an activation that has been.
bool in_front() { return window_in_front || GetForegroundWindow() == main_window; }

// The chain is restored through its primary surface; the back buffer's own
// restore is asked for too, though a chain's back buffer refuses it. A
// refused restore means the display is away only while the window is not in
// front: some drivers (Wine's in a virtual desktop among them) refuse the
// primary surface's restore for good after a switch back, and yet draw and
// flip as before; the show then draws on, as it always has with a refused
// restore, and its first look after the return counts as a restore. What
// the look finds, without its pause.
DisplayState restore_display() {
    if (!front_surface) return DisplayState::gone;
    bool restored = false;
    if (front_surface->IsLost() != DD_OK) {
        // Given the focus while still minimised (by whatever hands it back
        // without restoring the window first, or a switch away whose
        // minimising came after the return), the window would stay a title
        // bar in a corner: in front, yet with no room for the picture and no
        // keyboard. It is made whole before the screen is asked for.
        bool front_window = in_front();
        if (front_window && IsIconic(main_window)) ShowWindow(main_window, SW_RESTORE);
        HRESULT front = front_surface->Restore();
        // Back in front, the screen may still be in the desktop's mode: some
        // drivers leave it to the program to ask for its own again (Wine's
        // does, and surfaces made meanwhile would take the desktop's pixels).
        if (front == DDERR_WRONGMODE && front_window &&
            ddraw2->SetDisplayMode(screen_width, screen_height, display_bits, 0, 0) == DD_OK)
            front = front_surface->Restore();
        if (front != DD_OK && !front_window) {
            display_was_away = true;
            return DisplayState::away;
        }
        if (back_surface->IsLost() != DD_OK) back_surface->Restore();
        restored = front == DD_OK || display_was_away;
        display_was_away = false;
    }
    for (auto& o : offscreens) {
        LPDIRECTDRAWSURFACE surface = *o.holder;
        if (!surface || surface->IsLost() == DD_OK) continue;
        if (surface->Restore() != DD_OK) return DisplayState::away;
        restored = true;
        if (!o.picture) continue;
        switch (draw_picture(surface, o.picture.get(), o.how)) {
            case Drawing::done: break;
            case Drawing::lost: return DisplayState::away;
            case Drawing::failed: return DisplayState::gone;
        }
    }
    return restored ? DisplayState::restored : DisplayState::ready;
}

}  // namespace

DisplayState look_at_display() {
    DisplayState found = restore_display();
    if (found == DisplayState::away) Sleep(away_pause_ms);
    return found;
}

FrameStart start_frame(bool (*redraw)()) {
    count_looks_afresh();
    if (display_gone()) return FrameStart::stop;
    switch (look_at_display()) {
        case DisplayState::gone: return FrameStart::stop;
        case DisplayState::away: return FrameStart::skip;
        case DisplayState::restored: return redraw && redraw() ? FrameStart::stop : FrameStart::draw;
        case DisplayState::ready: break;
    }
    return FrameStart::draw;
}

bool clear_display() {
    for (LPDIRECTDRAWSURFACE surface : {front_surface, back_surface}) {
        LockedSurface locked;
        DDSURFACEDESC desc = cleared_surface_desc();
        if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) continue;
        locked.pixels = static_cast<uint16_t*>(desc.lpSurface);
        locked.pitch = desc.lPitch / 2;
        for (int y = 0; locked.pixels && y < screen_height; ++y) std::fill_n(locked.row(y), screen_width, uint16_t{0});
        surface->Unlock(nullptr);
    }
    return false;
}

bool create_offscreen_surface(LPDIRECTDRAWSURFACE& surface, int width, int height, DWORD first_caps,
                              const char* system_label, const char* function_name, const char* no_ram) {
    if (!offscreen_of(&surface)) offscreens.push_back({&surface, nullptr, {}});
    DDSURFACEDESC desc = cleared_surface_desc();
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwHeight = height;
    desc.dwWidth = width;
    desc.ddsCaps.dwCaps = first_caps;
    // The first attempt's failure is not reported: a report would close the
    // display that the second attempt needs.
    if (ddraw->CreateSurface(&desc, &surface, nullptr) == DD_OK) return false;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    if (!report_dx_error(system_label, ddraw->CreateSurface(&desc, &surface, nullptr))) return false;
    surface = nullptr;
    return fatal_error(function_name, no_ram);
}

Drawing drawing(const char* label, HRESULT result) {
    if (result == DDERR_SURFACELOST) return Drawing::lost;
    return report_dx_error(label, result) ? Drawing::failed : Drawing::done;
}

Drawing lock_surface(LPDIRECTDRAWSURFACE surface, const char* label, LockedSurface& locked) {
    DDSURFACEDESC desc = cleared_surface_desc();
    if (Drawing d = drawing(label, surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)); d != Drawing::done) return d;
    locked.pixels = static_cast<uint16_t*>(desc.lpSurface);
    locked.pitch = desc.lPitch / 2;
    return Drawing::done;
}

void copy_picture(const LockedSurface& locked, const uint16_t* picture, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const uint16_t* from = picture + y * width;
        std::copy(from, from + width, locked.row(y));
    }
}

void set_colour_key(LPDIRECTDRAWSURFACE surface) {
    DDCOLORKEY key{key_colour, key_colour};
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
}

// A picture lost before it was drawn, at a switch away during the set-up,
// is drawn at the next look at the display, like any restored one.
bool create_picture_surface(LPDIRECTDRAWSURFACE& surface, PictureBuffer picture, const PictureSurface& how) {
    if (create_offscreen_surface(surface, how.width, how.height, DDSCAPS_OFFSCREENPLAIN, how.system_label,
                                 how.function_name, how.no_ram))
        return true;
    if (draw_picture(surface, picture.get(), how) == Drawing::failed) return true;
    if (how.keyed) set_colour_key(surface);
    Offscreen* kept = offscreen_of(&surface);
    kept->picture = std::move(picture);
    kept->how = how;
    return false;
}

void release_offscreen_surface(LPDIRECTDRAWSURFACE& surface) {
    if (surface) surface->Release();
    surface = nullptr;
    offscreens.erase(
        std::remove_if(offscreens.begin(), offscreens.end(), [&](const Offscreen& o) { return o.holder == &surface; }),
        offscreens.end());
}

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

// Where the scenes hold the off-screen surfaces of the open display, which
// go when it is released; nothing may reach them through these afterwards.
std::vector<LPDIRECTDRAWSURFACE*> offscreen_holders;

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
    if (report_dx_error("Setdisplaymode", ddraw2->SetDisplayMode(screen_width, screen_height, 16, 0, 0)))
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
    for (LPDIRECTDRAWSURFACE* holder : offscreen_holders) *holder = nullptr;
    offscreen_holders.clear();
}

bool display_gone() {
    if (front_surface) return false;
    abort_flag = true;
    return true;
}

void restore_lost_surfaces() {
    if (front_surface->IsLost() != DD_OK) front_surface->Restore();
    if (back_surface->IsLost() != DD_OK) back_surface->Restore();
}

bool create_offscreen_surface(LPDIRECTDRAWSURFACE& surface, int width, int height, DWORD first_caps,
                              const char* system_label, const char* function_name, const char* no_ram) {
    if (std::find(offscreen_holders.begin(), offscreen_holders.end(), &surface) == offscreen_holders.end())
        offscreen_holders.push_back(&surface);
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

bool lock_surface(LPDIRECTDRAWSURFACE surface, const char* label, LockedSurface& locked) {
    DDSURFACEDESC desc = cleared_surface_desc();
    if (report_dx_error(label, surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return true;
    locked.pixels = static_cast<uint16_t*>(desc.lpSurface);
    locked.pitch = desc.lPitch / 2;
    return false;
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

bool create_keyed_picture_surface(LPDIRECTDRAWSURFACE& surface, const uint16_t* picture, int width, int height,
                                  const char* system_label, const char* function_name, const char* no_ram,
                                  const char* lock_label) {
    if (create_offscreen_surface(surface, width, height, DDSCAPS_OFFSCREENPLAIN, system_label, function_name, no_ram))
        return true;
    LockedSurface locked;
    if (lock_surface(surface, lock_label, locked)) return true;
    if (!locked.pixels) return fatal_error("makemap", "surfacep ist NULL");
    copy_picture(locked, picture, width, height);
    surface->Unlock(nullptr);
    set_colour_key(surface);
    return false;
}

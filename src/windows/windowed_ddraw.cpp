#include "windows/windowed_ddraw.h"

#include <ddraw.h>
#include <mmsystem.h>
#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

// The system's DirectDrawCreate, and ours that the program's calls reach
// (the linker's --wrap).
extern "C" HRESULT WINAPI __real_DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer);
extern "C" HRESULT WINAPI __wrap_DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer);

namespace windowed_ddraw {

LRESULT CALLBACK switching_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

namespace {

constexpr int picture_width = 640;
constexpr int picture_height = 480;
constexpr LONGLONG frames_per_second = 60;
// lParam of a key message: Alt held, and the key already down (auto-repeat).
constexpr LPARAM alt_held = LPARAM{1} << 29;
constexpr LPARAM repeated = LPARAM{1} << 30;

class Surface;
class Device;

// What lives for the whole run, whether a display is open or not.
struct Place {
    bool windowed = false;
    int scale = 0;        // asked for on the command line; 0 for the largest
    bool placed = false;  // `window_rect` holds where the window was
    RECT window_rect{};   // the window's place, frame and all
    HWND window = nullptr;
    WNDPROC program_procedure = nullptr;
    Device* device = nullptr;
    bool switching = false;
} place;

DDSURFACEDESC cleared_desc() {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    return desc;
}

// The picture's format where the program did not see one yet: 5-6-5.
DDPIXELFORMAT format_565() {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(format);
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = 16;
    format.dwRBitMask = 0xF800;
    format.dwGBitMask = 0x07E0;
    format.dwBBitMask = 0x001F;
    return format;
}

bool same_format(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
    return a.dwRGBBitCount == b.dwRGBBitCount && a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask &&
           a.dwBBitMask == b.dwBBitMask;
}

enum class Role { front, back, offscreen };

// A surface as the program holds it. Its real surface changes at a switch
// (and, for the chain in a window, at every flip); until the program
// restores it after a switch, it reports itself lost, as DirectDraw's own
// surfaces do after a mode change.
class Surface final : public IDirectDrawSurface {
public:
    Surface(Role role, Device* device) : role(role), device(device) {}

    Role role;
    Device* device;
    IDirectDrawSurface* real = nullptr;
    ULONG refs = 1;
    bool lost = false;
    DDSURFACEDESC desc = cleared_desc();  // an off-screen surface's, as the program asked for it
    bool keyed = false;
    DWORD key_flags = 0;
    DDCOLORKEY key{};

    void drop_real() {
        if (real) real->Release();
        real = nullptr;
    }
    HRESULT usable() const { return lost || !real ? DDERR_SURFACELOST : DD_OK; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDirectDrawSurface) {
            AddRef();
            *out = static_cast<IDirectDrawSurface*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override;

    // What the program uses.
    HRESULT STDMETHODCALLTYPE Blt(LPRECT to, LPDIRECTDRAWSURFACE source, LPRECT from, DWORD flags,
                                  LPDDBLTFX fx) override {
        if (HRESULT r = usable(); r != DD_OK) return r;
        IDirectDrawSurface* real_source = nullptr;
        if (source) {
            auto* s = static_cast<Surface*>(source);
            if (HRESULT r = s->usable(); r != DD_OK) return r;
            real_source = s->real;
        }
        return real->Blt(to, real_source, from, flags, fx);
    }
    HRESULT STDMETHODCALLTYPE BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT from, DWORD flags) override {
        if (HRESULT r = usable(); r != DD_OK) return r;
        auto* s = static_cast<Surface*>(source);
        if (!s) return DDERR_INVALIDPARAMS;
        if (HRESULT r = s->usable(); r != DD_OK) return r;
        return real->BltFast(x, y, s->real, from, flags);
    }
    HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE target, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* out) override;
    HRESULT STDMETHODCALLTYPE GetPixelFormat(LPDDPIXELFORMAT format) override {
        return real ? real->GetPixelFormat(format) : DDERR_SURFACELOST;
    }
    HRESULT STDMETHODCALLTYPE IsLost() override { return lost || !real ? DDERR_SURFACELOST : real->IsLost(); }
    HRESULT STDMETHODCALLTYPE Lock(LPRECT rect, LPDDSURFACEDESC out, DWORD flags, HANDLE event) override {
        if (HRESULT r = usable(); r != DD_OK) return r;
        return real->Lock(rect, out, flags, event);
    }
    HRESULT STDMETHODCALLTYPE Restore() override;
    HRESULT STDMETHODCALLTYPE SetColorKey(DWORD flags, LPDDCOLORKEY colour_key) override {
        keyed = colour_key != nullptr;
        key_flags = flags;
        if (colour_key) key = *colour_key;
        return real ? real->SetColorKey(flags, colour_key) : DD_OK;
    }
    HRESULT STDMETHODCALLTYPE Unlock(LPVOID pointer) override { return real ? real->Unlock(pointer) : DD_OK; }
    HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC out) override {
        return real ? real->GetSurfaceDesc(out) : DDERR_SURFACELOST;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(LPDDSCAPS caps) override {
        return real ? real->GetCaps(caps) : DDERR_SURFACELOST;
    }

    // What it does not.
    HRESULT STDMETHODCALLTYPE AddAttachedSurface(LPDIRECTDRAWSURFACE) override { return DDERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE AddOverlayDirtyRect(LPRECT) override { return DDERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE BltBatch(LPDDBLTBATCH, DWORD, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE DeleteAttachedSurface(DWORD, LPDIRECTDRAWSURFACE) override { return DDERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumAttachedSurfaces(LPVOID, LPDDENUMSURFACESCALLBACK) override {
        return DDERR_UNSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE EnumOverlayZOrders(DWORD, LPVOID, LPDDENUMSURFACESCALLBACK) override {
        return DDERR_UNSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE GetBltStatus(DWORD) override { return DD_OK; }
    HRESULT STDMETHODCALLTYPE GetClipper(LPDIRECTDRAWCLIPPER*) override { return DDERR_NOCLIPPERATTACHED; }
    HRESULT STDMETHODCALLTYPE GetColorKey(DWORD, LPDDCOLORKEY out) override {
        if (!keyed) return DDERR_NOCOLORKEY;
        *out = key;
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDC(HDC*) override { return DDERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetFlipStatus(DWORD) override { return DD_OK; }
    HRESULT STDMETHODCALLTYPE GetOverlayPosition(LPLONG, LPLONG) override { return DDERR_NOTAOVERLAYSURFACE; }
    HRESULT STDMETHODCALLTYPE GetPalette(LPDIRECTDRAWPALETTE*) override { return DDERR_NOPALETTEATTACHED; }
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW, LPDDSURFACEDESC) override { return DDERR_ALREADYINITIALIZED; }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return DDERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER) override { return DDERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG, LONG) override { return DDERR_NOTAOVERLAYSURFACE; }
    HRESULT STDMETHODCALLTYPE SetPalette(LPDIRECTDRAWPALETTE) override { return DDERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE UpdateOverlay(LPRECT, LPDIRECTDRAWSURFACE, LPRECT, DWORD, LPDDOVERLAYFX) override {
        return DDERR_NOTAOVERLAYSURFACE;
    }
    HRESULT STDMETHODCALLTYPE UpdateOverlayDisplay(DWORD) override { return DDERR_NOTAOVERLAYSURFACE; }
    HRESULT STDMETHODCALLTYPE UpdateOverlayZOrder(DWORD, LPDIRECTDRAWSURFACE) override {
        return DDERR_NOTAOVERLAYSURFACE;
    }
};

// The DirectDraw object, seen as IDirectDraw and as IDirectDraw2 (one
// object with one count of references, as DirectDraw's own).
class Device final : public IDirectDraw, public IDirectDraw2 {
public:
    explicit Device(IDirectDraw* real) : real(real) {}

    IDirectDraw* real;
    IDirectDraw2* real2 = nullptr;
    ULONG refs = 1;
    DWORD full_screen_level = 0;  // the cooperative level the program asked for
    struct Mode {
        DWORD width, height, bits, refresh, flags;
    };
    Mode mode{};
    bool mode_asked = false;
    DDSURFACEDESC chain_desc = cleared_desc();
    Surface* front = nullptr;
    Surface* back = nullptr;
    std::vector<Surface*> offscreens;
    DDPIXELFORMAT picture_format = format_565();
    // In a window: the desktop's primary surface and its clipper.
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawClipper* clipper = nullptr;
    LONGLONG next_frame = 0;
    bool fine_timer = false;  // the system's timer at a millisecond, for the pace in a window

    void use_fine_timer(bool fine) {
        if (fine == fine_timer) return;
        fine ? timeBeginPeriod(1) : timeEndPeriod(1);
        fine_timer = fine;
    }

    HRESULT build_chain();
    HRESULT build_offscreen(Surface* surface);
    void drop_reals();
    void switch_place();
    void show(IDirectDrawSurface* picture);
    void pace();
    void forget(Surface* surface);

    // IUnknown, for both faces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDirectDraw) {
            *out = static_cast<IDirectDraw*>(this);
        } else if (iid == IID_IDirectDraw2) {
            if (!real2) {
                HRESULT r = real->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&real2));
                if (r != DD_OK) return r;
            }
            *out = static_cast<IDirectDraw2*>(this);
        } else {
            return E_NOINTERFACE;
        }
        ++refs;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bits) override {
        return SetDisplayMode(width, height, bits, 0, 0);
    }
    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refresh,
                                             DWORD flags) override {
        mode = {width, height, bits, refresh, flags};
        mode_asked = true;
        if (place.windowed) return DD_OK;  // the desktop keeps its own
        return real2 ? real2->SetDisplayMode(width, height, bits, refresh, flags)
                     : real->SetDisplayMode(width, height, bits);
    }
    HRESULT STDMETHODCALLTYPE RestoreDisplayMode() override {
        mode_asked = false;
        return place.windowed ? DD_OK : real->RestoreDisplayMode();
    }
    HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out, IUnknown* outer) override;

    // The rest as the system's DirectDraw answers.
    HRESULT STDMETHODCALLTYPE Compact() override { return real->Compact(); }
    HRESULT STDMETHODCALLTYPE CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* out, IUnknown* outer) override {
        return real->CreateClipper(flags, out, outer);
    }
    HRESULT STDMETHODCALLTYPE CreatePalette(DWORD flags, LPPALETTEENTRY colours, LPDIRECTDRAWPALETTE* out,
                                            IUnknown* outer) override {
        return real->CreatePalette(flags, colours, out, outer);
    }
    HRESULT STDMETHODCALLTYPE DuplicateSurface(LPDIRECTDRAWSURFACE, LPDIRECTDRAWSURFACE*) override {
        return DDERR_UNSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD flags, LPDDSURFACEDESC desc, LPVOID context,
                                               LPDDENUMMODESCALLBACK callback) override {
        return real->EnumDisplayModes(flags, desc, context, callback);
    }
    HRESULT STDMETHODCALLTYPE EnumSurfaces(DWORD, LPDDSURFACEDESC, LPVOID, LPDDENUMSURFACESCALLBACK) override {
        return DDERR_UNSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE FlipToGDISurface() override { return place.windowed ? DD_OK : real->FlipToGDISurface(); }
    HRESULT STDMETHODCALLTYPE GetCaps(LPDDCAPS driver, LPDDCAPS emulation) override {
        return real->GetCaps(driver, emulation);
    }
    HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC desc) override { return real->GetDisplayMode(desc); }
    HRESULT STDMETHODCALLTYPE GetFourCCCodes(LPDWORD count, LPDWORD codes) override {
        return real->GetFourCCCodes(count, codes);
    }
    HRESULT STDMETHODCALLTYPE GetGDISurface(LPDIRECTDRAWSURFACE*) override { return DDERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetMonitorFrequency(LPDWORD frequency) override {
        return real->GetMonitorFrequency(frequency);
    }
    HRESULT STDMETHODCALLTYPE GetScanLine(LPDWORD line) override { return real->GetScanLine(line); }
    HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(WINBOOL* in_blank) override {
        return real->GetVerticalBlankStatus(in_blank);
    }
    HRESULT STDMETHODCALLTYPE Initialize(GUID*) override { return DDERR_ALREADYINITIALIZED; }
    HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD flags, HANDLE event) override {
        return real->WaitForVerticalBlank(flags, event);
    }
    HRESULT STDMETHODCALLTYPE GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) override {
        return real2 ? real2->GetAvailableVidMem(caps, total, free) : DDERR_UNSUPPORTED;
    }
};

// --- The window --------------------------------------------------------------

// The window's frame around a client area, for the window's own DPI where
// the system can say it (Windows 10 from 1607 on).
RECT frame_around(RECT client, DWORD style, DWORD ex_style) {
    using ForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    using DpiOf = UINT(WINAPI*)(HWND);
    HMODULE user32 = GetModuleHandleA("user32.dll");
    auto for_dpi =
        reinterpret_cast<ForDpi>(reinterpret_cast<void*>(GetProcAddress(user32, "AdjustWindowRectExForDpi")));
    auto dpi_of = reinterpret_cast<DpiOf>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
    if (for_dpi && dpi_of)
        for_dpi(&client, style, FALSE, ex_style, dpi_of(place.window));
    else
        AdjustWindowRectEx(&client, style, FALSE, ex_style);
    return client;
}

// The window, frame and all, for the picture `scale` times (0: the largest
// that fits), in the middle of the monitor's work area.
RECT window_for(int scale, DWORD style, DWORD ex_style) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoA(MonitorFromWindow(place.window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    RECT frame = frame_around(RECT{0, 0, 0, 0}, style, ex_style);
    int frame_width = frame.right - frame.left, frame_height = frame.bottom - frame.top;
    int work_width = work.right - work.left, work_height = work.bottom - work.top;
    if (scale == 0)
        scale = std::max(
            1, std::min((work_width - frame_width) / picture_width, (work_height - frame_height) / picture_height));
    int width = scale * picture_width + frame_width, height = scale * picture_height + frame_height;
    int left = work.left + std::max(0, (work_width - width) / 2),
        top = work.top + std::max(0, (work_height - height) / 2);
    return RECT{left, top, left + width, top + height};
}

// A window of the desktop's, with its frame and caption, no longer above
// every other; where it was before, or made for the first time.
void place_window() {
    if (!place.window) return;
    constexpr DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrA(place.window, GWL_EXSTYLE)) & ~DWORD{WS_EX_TOPMOST};
    SetWindowLongPtrA(place.window, GWL_STYLE, style | WS_VISIBLE);
    SetWindowLongPtrA(place.window, GWL_EXSTYLE, ex_style);
    if (!place.placed) place.window_rect = window_for(place.scale, style, ex_style);
    place.placed = true;
    const RECT& r = place.window_rect;
    SetWindowPos(place.window, HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// Before the full screen: where the window is, to come back there; then the
// window as the program made it, for DirectDraw to take over.
void leave_window() {
    if (!place.window) return;
    if (IsZoomed(place.window) || IsIconic(place.window)) ShowWindow(place.window, SW_RESTORE);
    GetWindowRect(place.window, &place.window_rect);
    place.placed = true;
    SetWindowPos(place.window, nullptr, 0, 0, picture_width, picture_height, SWP_NOZORDER | SWP_FRAMECHANGED);
}

// The largest 4:3 rectangle in the middle of the client area.
RECT picture_in(const RECT& client) {
    int width = client.right, height = client.right * picture_height / picture_width;
    if (height > client.bottom) {
        height = client.bottom;
        width = client.bottom * picture_width / picture_height;
    }
    int left = (client.right - width) / 2, top = (client.bottom - height) / 2;
    return RECT{left, top, left + width, top + height};
}

void paint_bars(HDC dc, const RECT& client, const RECT& picture) {
    auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT bars[] = {{0, 0, client.right, picture.top},
                   {0, picture.bottom, client.right, client.bottom},
                   {0, picture.top, picture.left, picture.bottom},
                   {picture.right, picture.top, client.right, picture.bottom}};
    for (const RECT& bar : bars)
        if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, black);
}

// --- The device --------------------------------------------------------------

HRESULT Device::build_chain() {
    if (!place.windowed) {
        HRESULT r = real->CreateSurface(&chain_desc, &front->real, nullptr);
        if (r != DD_OK) return r;
        DDPIXELFORMAT format{};
        format.dwSize = sizeof(format);
        if (front->real->GetPixelFormat(&format) == DD_OK && format.dwRGBBitCount == 16) picture_format = format;
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        return front->real->GetAttachedSurface(&caps, &back->real);
    }
    DDSURFACEDESC desc = cleared_desc();
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (HRESULT r = real->CreateSurface(&desc, &primary, nullptr); r != DD_OK) return r;
    if (real->CreateClipper(0, &clipper, nullptr) == DD_OK) {
        clipper->SetHWnd(0, place.window);
        primary->SetClipper(clipper);
    }
    desc = cleared_desc();
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = picture_width;
    desc.dwHeight = picture_height;
    desc.ddpfPixelFormat = picture_format;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    if (HRESULT r = real->CreateSurface(&desc, &front->real, nullptr); r != DD_OK) return r;
    return real->CreateSurface(&desc, &back->real, nullptr);
}

// In a window every surface takes the picture's format: the desktop's own
// is seldom 16-bit, and the program writes 16-bit pixels.
HRESULT Device::build_offscreen(Surface* surface) {
    DDSURFACEDESC desc = surface->desc;
    if (place.windowed) {
        desc.dwFlags |= DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat = picture_format;
        desc.ddsCaps.dwCaps =
            (desc.ddsCaps.dwCaps & ~DWORD{DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM}) | DDSCAPS_SYSTEMMEMORY;
    }
    HRESULT r = real->CreateSurface(&desc, &surface->real, nullptr);
    if (r != DD_OK) {
        surface->real = nullptr;
        return r;
    }
    if (surface->keyed) surface->real->SetColorKey(surface->key_flags, &surface->key);
    return DD_OK;
}

void Device::drop_reals() {
    for (Surface* s : offscreens) s->drop_real();
    if (back) back->drop_real();
    if (front) front->drop_real();
    if (primary) primary->Release();
    if (clipper) clipper->Release();
    primary = nullptr;
    clipper = nullptr;
}

// Everything the program holds is made anew in the other place and
// reported lost; the program's restore then draws its pictures again.
void Device::switch_place() {
    drop_reals();
    bool to_window = !place.windowed;
    if (to_window) {
        real->RestoreDisplayMode();
        real->SetCooperativeLevel(place.window, DDSCL_NORMAL);
        place.windowed = true;
        place_window();
    } else {
        leave_window();
        place.windowed = false;
        HRESULT r = real->SetCooperativeLevel(place.window, full_screen_level);
        if (r == DD_OK && mode_asked)
            r = real2 ? real2->SetDisplayMode(mode.width, mode.height, mode.bits, mode.refresh, mode.flags)
                      : real->SetDisplayMode(mode.width, mode.height, mode.bits);
        if (r != DD_OK) {  // no full screen here: the window stays
            real->RestoreDisplayMode();
            real->SetCooperativeLevel(place.window, DDSCL_NORMAL);
            place.windowed = true;
            place_window();
        }
    }
    if (front && build_chain() != DD_OK) {
        front->drop_real();
        back->drop_real();
    }
    for (Surface* s : offscreens) build_offscreen(s);
    for (Surface* s : offscreens) s->lost = true;
    if (front) front->lost = back->lost = true;
    next_frame = 0;
    use_fine_timer(false);
}

// Shows the chain's front buffer in the window, scaled, between bars.
void Device::show(IDirectDrawSurface* picture) {
    RECT client;
    if (!picture || !GetClientRect(place.window, &client) || client.right <= 0 || client.bottom <= 0) return;
    RECT target = picture_in(client);
    HDC dc = GetDC(place.window);
    paint_bars(dc, client, target);
    DDPIXELFORMAT desktop{};
    desktop.dwSize = sizeof(desktop);
    if (primary && primary->IsLost() != DD_OK) primary->Restore();
    if (primary && primary->GetPixelFormat(&desktop) == DD_OK && same_format(desktop, picture_format)) {
        ReleaseDC(place.window, dc);
        POINT origin{0, 0};
        ClientToScreen(place.window, &origin);
        OffsetRect(&target, origin.x, origin.y);
        primary->Blt(&target, picture, nullptr, DDBLT_WAIT, nullptr);
        return;
    }
    DDSURFACEDESC locked = cleared_desc();
    if (picture->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) == DD_OK) {
        struct {
            BITMAPINFOHEADER header;
            DWORD masks[3];
        } bitmap{};
        bitmap.header.biSize = sizeof(bitmap.header);
        bitmap.header.biWidth = locked.lPitch / 2;
        bitmap.header.biHeight = -picture_height;  // top row first
        bitmap.header.biPlanes = 1;
        bitmap.header.biBitCount = 16;
        bitmap.header.biCompression = BI_BITFIELDS;
        bitmap.masks[0] = picture_format.dwRBitMask;
        bitmap.masks[1] = picture_format.dwGBitMask;
        bitmap.masks[2] = picture_format.dwBBitMask;
        SetStretchBltMode(dc, COLORONCOLOR);  // every pixel a block, never blurred
        StretchDIBits(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, 0, 0,
                      picture_width, picture_height, locked.lpSurface, reinterpret_cast<BITMAPINFO*>(&bitmap),
                      DIB_RGB_COLORS, SRCCOPY);
        picture->Unlock(nullptr);
    }
    ReleaseDC(place.window, dc);
}

// The full-screen mode shows 60 frames a second; a desktop of 144 Hz would
// not hold a flip in a window so long, and the scenes that move by the
// frame would run ahead.
void Device::pace() {
    use_fine_timer(true);
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    LONGLONG period = frequency.QuadPart / frames_per_second;
    if (next_frame == 0 || now.QuadPart > next_frame + period) next_frame = now.QuadPart;
    while (now.QuadPart < next_frame) {
        LONGLONG left_ms = (next_frame - now.QuadPart) * 1000 / frequency.QuadPart;
        Sleep(left_ms > 1 ? static_cast<DWORD>(left_ms - 1) : 0);
        QueryPerformanceCounter(&now);
    }
    next_frame += period;
}

void Device::forget(Surface* surface) {
    offscreens.erase(std::remove(offscreens.begin(), offscreens.end(), surface), offscreens.end());
    if (surface == front) front = nullptr;
    if (surface == back) back = nullptr;
}

HRESULT Device::SetCooperativeLevel(HWND window, DWORD flags) {
    // Our procedure goes in before DirectDraw's: it hooks the window in
    // exclusive mode and gives it back to ours when it leaves.
    if (window && window != place.window) {
        place.window = window;
        place.program_procedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(switching_procedure)));
    }
    full_screen_level = flags;
    if (!place.windowed) return real->SetCooperativeLevel(window, flags);
    HRESULT r = real->SetCooperativeLevel(window, DDSCL_NORMAL);
    if (r == DD_OK) place_window();
    return r;
}

HRESULT Device::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out, IUnknown*) {
    *out = nullptr;
    if (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
        if (front) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        chain_desc = *desc;
        front = new Surface(Role::front, this);
        back = new Surface(Role::back, this);
        if (HRESULT r = build_chain(); r != DD_OK) {
            drop_reals();
            delete front;
            delete back;
            front = back = nullptr;
            return r;
        }
        *out = front;
        return DD_OK;
    }
    auto* surface = new Surface(Role::offscreen, this);
    surface->desc = *desc;
    if (HRESULT r = build_offscreen(surface); r != DD_OK) {
        delete surface;
        return r;
    }
    offscreens.push_back(surface);
    *out = surface;
    return DD_OK;
}

// The object goes, and every surface made on it, as with DirectDraw's own.
ULONG Device::Release() {
    if (--refs > 0) return refs;
    drop_reals();
    for (Surface* s : offscreens) delete s;
    delete front;
    delete back;
    if (real2) real2->Release();
    real->Release();
    use_fine_timer(false);
    place.device = nullptr;
    delete this;
    return 0;
}

// --- The chain -----------------------------------------------------------

HRESULT Surface::Flip(LPDIRECTDRAWSURFACE, DWORD flags) {
    if (role != Role::front) return DDERR_NOTFLIPPABLE;
    if (HRESULT r = usable(); r != DD_OK) return r;
    if (!place.windowed) return real->Flip(nullptr, flags);
    if (HRESULT r = device->back->usable(); r != DD_OK) return r;
    std::swap(real, device->back->real);
    device->pace();
    device->show(real);
    return DD_OK;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* out) {
    *out = nullptr;
    if (role != Role::front || !(caps->dwCaps & DDSCAPS_BACKBUFFER) || !device->back) return DDERR_NOTFOUND;
    device->back->AddRef();
    *out = device->back;
    return DD_OK;
}

// After a switch the surface is there again; what it shows is undefined, as
// after any restore. A surface that could not be made in the new place is
// made now, or stays lost.
HRESULT Surface::Restore() {
    if (!lost && real) return real->Restore();
    if (!real) {
        HRESULT r = role == Role::offscreen ? device->build_offscreen(this) : DDERR_SURFACELOST;
        if (role != Role::offscreen && device->front && !device->front->real) {
            r = device->build_chain();
            if (r != DD_OK) {
                device->front->drop_real();
                device->back->drop_real();
            }
        }
        if (r != DD_OK) return r;
    }
    lost = false;
    return DD_OK;
}

// Releasing the primary surface takes its back buffer with it.
ULONG Surface::Release() {
    if (--refs > 0) return refs;
    if (role == Role::front && device->back) {
        Surface* chained = device->back;
        device->forget(chained);
        chained->drop_real();
        delete chained;
        if (device->primary) device->primary->Release();
        if (device->clipper) device->clipper->Release();
        device->primary = nullptr;
        device->clipper = nullptr;
    }
    device->forget(this);
    drop_real();
    delete this;
    return 0;
}

// --- The switch ------------------------------------------------------------

// In a window the pointer hides over the picture only: over the frame and
// the caption it shows (one count of ShowCursor of ours, on top of the
// program's), so that the window can be moved and sized.
bool pointer_shown_over_frame = false;
void show_pointer_over_frame(bool over_frame) {
    if (over_frame == pointer_shown_over_frame) return;
    ShowCursor(over_frame ? TRUE : FALSE);
    pointer_shown_over_frame = over_frame;
}

void switch_display() {
    if (place.switching) return;
    place.switching = true;
    show_pointer_over_frame(false);
    if (place.device) {
        place.device->switch_place();
    } else if (place.windowed) {
        leave_window();
        place.windowed = false;
    } else {
        place.windowed = true;
        place_window();
    }
    place.switching = false;
}

}  // namespace

// Alt+Enter and F11 switch; in a window, a repaint shows the last frame
// again (a scene that waits flips nothing), and the background is never
// erased under the picture.
LRESULT CALLBACK switching_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    bool showing = place.windowed && place.device && place.device->front && place.device->front->real;
    switch (message) {
        case WM_SYSKEYDOWN:
            if (wparam == VK_RETURN && (lparam & alt_held)) {
                if (!(lparam & repeated)) switch_display();
                return 0;
            }
            break;
        case WM_SYSCHAR:
            if (wparam == '\r') return 0;  // no beep for a menu that is not there
            break;
        case WM_KEYDOWN:
            if (wparam == VK_F11 && !(lparam & repeated)) switch_display();
            break;
        case WM_PAINT:
            if (showing) {
                PAINTSTRUCT paint;
                BeginPaint(window, &paint);
                EndPaint(window, &paint);
                place.device->show(place.device->front->real);
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            if (showing) return 1;
            break;
        case WM_SETCURSOR:
            if (place.windowed && reinterpret_cast<HWND>(wparam) == window)
                show_pointer_over_frame(LOWORD(lparam) != HTCLIENT);
            break;
        default: break;
    }
    return CallWindowProcA(place.program_procedure, window, message, wparam, lparam);
}

void start_in_a_window(int scale) {
    place.windowed = true;
    place.scale = scale;
}

}  // namespace windowed_ddraw

extern "C" HRESULT WINAPI __wrap_DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer) {
    using namespace windowed_ddraw;
    IDirectDraw* real = nullptr;
    HRESULT r = __real_DirectDrawCreate(guid, &real, outer);
    if (r != DD_OK) return r;
    auto* device = new Device(real);
    place.device = device;
    *out = static_cast<IDirectDraw*>(device);
    return DD_OK;
}

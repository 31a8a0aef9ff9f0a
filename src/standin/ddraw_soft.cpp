// DirectDraw in software: surfaces in memory, a flipping chain whose Flip
// swaps the buffers and hands the new front buffer to the backend, stretching
// Blt by nearest neighbour and BltFast with the source colour key.
#include <ddraw.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "standin/backend.h"
#include "standin/ddraw_soft.h"
#include "standin/keyed_blend.h"
#include "standin/stretch.h"

const GUID IID_IDirectDraw = {0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID IID_IDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const GUID IID_IDirectDrawSurface = {0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

namespace {

// Every drawing into a surface's memory gets a number of its own. Surfaces
// are drawn on the main thread only.
uint64_t drawings = 0;
// The display is not the program's while another window has the focus.
bool display_away = false;

using platform::Call;
using platform::injected_failure;

// The one mode SetDisplayMode accepts, and the size of the primary surface and its back buffer.
// The blits count two bytes to a pixel, so another depth needs more than a change of this
// constant.
constexpr int display_width = 640;
constexpr int display_height = 480;
constexpr int display_bits = 16;
// Padding bytes are filled with this so that a write past a row's pixels shows.
constexpr unsigned char pitch_canary = 0xA5;

// Surface memory starts on a cache line, so that the wide stores of blits
// that start a row do not straddle two lines.
template <class T>
struct LineAligned {
    using value_type = T;
    static constexpr std::align_val_t line{64};
    LineAligned() = default;
    template <class U>
    LineAligned(const LineAligned<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), line)); }
    // Memory from the aligned operator new must go back through the delete that names the same
    // alignment.
    void deallocate(T* p, size_t n) { ::operator delete(p, n * sizeof(T), line); }
    // With no state, two of these compare equal, so either may free what the other allocated. The
    // vector swap in Flip depends on that.
    bool operator==(const LineAligned&) const = default;
};

bool same_guid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

class SoftDirectDraw;

// A run of pixels in one row that are not the source colour key.
struct Span {
    int row;
    int left;
    // One past the last pixel: opaque pixels 3, 4 and 5 give left 3 and right 6.
    int right;
};

// A surface is born with one reference and deletes itself in destroy(), reached from its last
// Release, from its primary surface or from the DirectDraw object that made it. It must therefore
// live on the heap and not be touched after any of these.
class SoftSurface final : public IDirectDrawSurface {
public:
    SoftSurface(SoftDirectDraw* owner, int width, int height, DWORD caps, bool is565)
        : owner_(owner), width_(width), height_(height), caps_(caps), is565_(is565) {
        // Rows are rounded up to a multiple of 32 bytes: width 100 needs 200 bytes and gets 224,
        // width 640 needs 1280 and keeps it.
        int row_bytes = (width * 2 + 31) & ~31;
        // The blits step through rows by pitch_ / 2 pixels, so the backend's padding has to be an
        // even number of bytes.
        pitch_ = row_bytes + platform::backend().pitch_padding_bytes();
        memory_.assign(static_cast<size_t>(pitch_) * height, pitch_canary);
        // Only the pixels are cleared. At width 100, bytes 200 to 223 of each row and the
        // backend's padding after them keep the canary.
        for (int y = 0; y < height; ++y) std::memset(row(y), 0, width * 2);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* object) override {
        if (!object) return DDERR_INVALIDPARAMS;
        if (same_guid(iid, IID_IDirectDrawSurface)) {
            AddRef();
            *object = static_cast<IDirectDrawSurface*>(this);
            return DD_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Blt(LPRECT dest_rect, LPDIRECTDRAWSURFACE source, LPRECT source_rect, DWORD flags,
                                  LPDDBLTFX fx) override;
    HRESULT STDMETHODCALLTYPE BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT source_rect,
                                      DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE target_override, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* surface) override {
        // The surface methods that can be made to fail ask first, before they check arguments or
        // change state. Zero is DD_OK and lets the call go on.
        if (HRESULT failure = injected_failure(Call::GetAttachedSurface)) return failure;
        if (!caps || !surface) return DDERR_INVALIDPARAMS;
        if (!back_ || !(caps->dwCaps & DDSCAPS_BACKBUFFER)) return DDERR_NOTFOUND;
        // This reference is the caller's to release, on top of the one the chain holds from
        // make_primary.
        back_->AddRef();
        *surface = back_;
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(LPDDPIXELFORMAT format) override {
        if (HRESULT failure = injected_failure(Call::GetPixelFormat)) return failure;
        // The caller must set dwSize before the call. Another size would mean a structure of
        // another layout, so nothing is written to it.
        if (!format || format->dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPARAMS;
        fill_pixel_format(*format);
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC desc) override {
        if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
        // No pointer is given out here: the program reaches the pixels through Lock alone, which
        // keeps blits and flips away meanwhile.
        describe(*desc, nullptr);
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE IsLost() override {
        if (HRESULT failure = injected_failure(Call::IsLost)) return failure;
        return lost_ ? DDERR_SURFACELOST : DD_OK;
    }
    HRESULT STDMETHODCALLTYPE Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD, HANDLE) override {
        if (HRESULT failure = injected_failure(Call::Lock)) return failure;
        if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
        if (rect && !inside(*rect)) return DDERR_INVALIDRECT;
        if (lost_) return DDERR_SURFACELOST;
        // One lock at a time covers the whole surface, even when the rectangle asked for is only a
        // part of it.
        if (locked_) return DDERR_SURFACEBUSY;
        locked_ = true;
        // What gets written through the pointer can't be seen, so each lock counts as a drawing
        // and drops the runs. They are not rebuilt too early, since a locked surface is refused as
        // a source until Unlock.
        spans_valid_ = false;
        drawn_ = ++drawings;
        // Two bytes a pixel: a rectangle with left 10 starts 20 bytes into its top row. The pitch
        // reported is still that of the whole surface.
        unsigned char* pixels = rect ? row(rect->top) + rect->left * 2 : row(0);
        describe(*desc, platform::lock_without_pointer() ? nullptr : pixels);
        return DD_OK;
    }
    // A flipping chain is restored as a whole through its primary surface;
    // the back buffer, made by the chain and not by the program, refuses.
    // While the display is away its mode is the desktop's: nothing can be
    // restored until the program is in front again.
    HRESULT STDMETHODCALLTYPE Restore() override {
        if (HRESULT failure = injected_failure(Call::Restore)) return failure;
        if (front_) return DDERR_IMPLICITLYCREATED;
        if (display_away && lost_) return DDERR_WRONGMODE;
        restore_memory();
        if (back_) back_->restore_memory();
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorKey(DWORD flags, LPDDCOLORKEY key) override {
        if (HRESULT failure = injected_failure(Call::SetColorKey)) return failure;
        if (flags != DDCKEY_SRCBLT) return DDERR_UNSUPPORTED;
        // A null key takes the key away. key_ then keeps its old value, which goes unread because
        // keyed copies first ask has_key_.
        has_key_ = key != nullptr;
        if (key) key_ = *key;
        spans_valid_ = false;
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE Unlock(LPVOID) override {
        if (HRESULT failure = injected_failure(Call::Unlock)) return failure;
        if (!locked_) return DDERR_NOTLOCKED;
        locked_ = false;
        return DD_OK;
    }

    // The links are plain pointers, and only the back buffer is counted. Its count goes from 1 to
    // 2 here and returns to 1 when CreateSurface drops its own reference, so it must be linked
    // before that release.
    void make_primary(SoftSurface* back) {
        back_ = back;
        back->front_ = this;
        back->AddRef();  // the chain holds the back buffer
    }
    // Memory of the display is lost at a switch away; what the program asked
    // to have in system memory stays.
    void lose() {
        // Both surfaces of a chain are lost whatever their caps say. Any other surface survives
        // only if it was created with the system memory flag.
        if (front_ || back_ || !(caps_ & DDSCAPS_SYSTEMMEMORY)) lost_ = true;
    }
    // The memory comes back, its contents undefined; a surface that was not
    // lost keeps its pixels.
    void restore_memory() {
        if (!lost_) return;
        lost_ = false;
        // The backend is handed the pixels below and may change them, so runs found earlier can't
        // be relied on and the memory gets a new drawing number.
        spans_valid_ = false;
        drawn_ = ++drawings;
        platform::backend().surface_restored(pixel_row(0), pitch_, width_, height_, is565_);
    }
    void destroy();
    const uint16_t* pixels() const { return reinterpret_cast<const uint16_t*>(memory_.data()); }
    bool is_primary() const { return back_ != nullptr; }
    // Built on a pointer into memory_, not on a copy of the pixels: after a flip the same address
    // belongs to the back buffer, and after destroy() to nobody.
    platform::Frame frame() const { return {pixels(), pitch_, width_, height_, is565_}; }

private:
    unsigned char* row(int y) { return memory_.data() + static_cast<size_t>(y) * pitch_; }
    uint16_t* pixel_row(int y) { return reinterpret_cast<uint16_t*>(row(y)); }
    // Right and bottom are exclusive, so 640 is a valid right edge on a surface 640 wide. Empty
    // and reversed rectangles fail too, which means copy and stretch are given at least one pixel.
    bool inside(const RECT& r) const {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width_ &&
               r.bottom <= height_;
    }
    RECT whole() const { return RECT{0, 0, width_, height_}; }
    bool busy() const { return locked_; }

    void fill_pixel_format(DDPIXELFORMAT& format) const {
        format = DDPIXELFORMAT{};
        format.dwSize = sizeof(DDPIXELFORMAT);
        format.dwFlags = DDPF_RGB;
        format.dwRGBBitCount = display_bits;
        // Both layouts report 16 bits, so the masks are what tells them apart: 5-6-5 uses all the
        // bits, 5-5-5 leaves the top one unused.
        format.dwRBitMask = is565_ ? 0xF800 : 0x7C00;
        format.dwGBitMask = is565_ ? 0x07E0 : 0x03E0;
        format.dwBBitMask = 0x001F;
    }
    void describe(DDSURFACEDESC& desc, void* pixels) const {
        // The caller's structure is wiped first, so dwSize has to be set again for it to pass the
        // size check in a later call.
        desc = DDSURFACEDESC{};
        desc.dwSize = sizeof(DDSURFACEDESC);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_LPSURFACE;
        desc.dwWidth = width_;
        desc.dwHeight = height_;
        desc.lPitch = pitch_;
        desc.lpSurface = pixels;
        desc.ddsCaps.dwCaps = caps_;
        fill_pixel_format(desc.ddpfPixelFormat);
    }
    // Both ends belong to the key. A key of one colour has low equal to high, and a range whose
    // low is above its high matches no pixel.
    bool is_key(uint16_t p) const { return p >= key_.dwColorSpaceLowValue && p <= key_.dwColorSpaceHighValue; }
    const std::vector<Span>& opaque_spans();
    void copy(SoftSurface& source, const RECT& from, int x, int y, bool keyed);
    void stretch(SoftSurface& source, const RECT& from, const RECT& to);

    // Not counted: a surface does not keep its maker alive. The maker destroys the surfaces it
    // still has before it goes.
    SoftDirectDraw* owner_;
    int width_, height_, pitch_;
    DWORD caps_;
    bool is565_;
    std::vector<unsigned char, LineAligned<unsigned char>> memory_;
    ULONG refs_ = 1;
    bool lost_ = false;
    bool locked_ = false;
    bool has_key_ = false;
    DDCOLORKEY key_{};
    SoftSurface* back_ = nullptr;   // on the primary surface: its back buffer
    SoftSurface* front_ = nullptr;  // on the back buffer: the primary surface
    // Opaque runs of the whole surface, rebuilt after a lock or a new key.
    std::vector<Span> spans_;
    std::vector<int> row_first_span_;
    bool spans_valid_ = false;
    // Which drawing the memory holds (it travels with the memory at a flip),
    // and on the primary surface which one it presented last: a flip of a
    // frame that nothing has drawn into since it was last shown presents it
    // as unchanged.
    uint64_t drawn_ = ++drawings;
    // Zero stands for nothing shown yet. It matches no drawing, because the first number given out
    // is 1.
    uint64_t presented_ = 0;
    // The columns of the last stretch onto this surface.
    platform::StretchColumns stretch_columns_;
};

// One object and one count serve both interfaces, so a reference taken through either keeps both
// alive. The two bases lie at different addresses, which is why QueryInterface casts to the
// interface asked for.
class SoftDirectDraw final : public IDirectDraw, public IDirectDraw2 {
public:
    explicit SoftDirectDraw(bool is565) : is565_(is565) { platform::soft_ddraw_objects().push_back(this); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* object) override {
        if (HRESULT failure = injected_failure(Call::QueryInterface)) return failure;
        if (!object) return DDERR_INVALIDPARAMS;
        if (same_guid(iid, IID_IDirectDraw2)) {
            AddRef();
            *object = static_cast<IDirectDraw2*>(this);
            return DD_OK;
        }
        if (same_guid(iid, IID_IDirectDraw)) {
            AddRef();
            *object = static_cast<IDirectDraw*>(this);
            return DD_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        // destroy() takes the surface off surfaces_ through forget, and a primary surface takes
        // its back buffer along. The loop therefore looks at the list afresh each time instead of
        // iterating over it.
        if (left == 0) {
            // Surfaces die with the object that made them.
            while (!surfaces_.empty()) surfaces_.back()->destroy();
            // The list holds plain pointers that lose_all_surfaces and front_buffer follow, so the
            // object must be off it before it is deleted.
            auto& all = platform::soft_ddraw_objects();
            all.erase(std::remove(all.begin(), all.end(), this), all.end());
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                                            IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE RestoreDisplayMode() override { return DD_OK; }
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override {
        if (HRESULT failure = injected_failure(Call::SetCooperativeLevel)) return failure;
        bool exclusive = flags & DDSCL_EXCLUSIVE;
        // Exclusive and full screen must come together or not at all, and exclusive also needs a
        // window. Flags with neither are accepted as the normal level.
        if (exclusive != bool(flags & DDSCL_FULLSCREEN) || (exclusive && !window)) return DDERR_INVALIDPARAMS;
        exclusive_ = exclusive;
        cooperative_ = true;
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bpp) override {
        return SetDisplayMode(width, height, bpp, 0, 0);
    }
    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD, DWORD) override {
        if (HRESULT failure = injected_failure(Call::SetDisplayMode)) return failure;
        // SetCooperativeLevel has to have granted exclusive mode first. There being a single mode,
        // nothing is stored when it is set.
        if (!exclusive_) return DDERR_NOEXCLUSIVEMODE;
        if (width != display_width || height != display_height || bpp != display_bits) return DDERR_INVALIDMODE;
        return DD_OK;
    }

    void forget(SoftSurface* surface) {
        surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), surface), surfaces_.end());
    }
    const std::vector<SoftSurface*>& surfaces() const { return surfaces_; }

private:
    SoftSurface* make(int width, int height, DWORD caps) {
        // Each surface takes the pixel format of its maker, so copies between them move pixels
        // without conversion.
        auto* s = new SoftSurface(this, width, height, caps, is565_);
        surfaces_.push_back(s);
        // Made while another window has the screen, its memory is not the
        // display's yet: it is lost until a restore once the focus is back.
        if (display_away) s->lose();
        return s;
    }

    ULONG refs_ = 1;
    bool cooperative_ = false;
    bool exclusive_ = false;
    bool is565_;
    std::vector<SoftSurface*> surfaces_;
};

ULONG SoftSurface::Release() {
    // The count is kept in a local because destroy() deletes this object, after which refs_ can't
    // be read.
    ULONG left = --refs_;
    if (left == 0) destroy();
    return left;
}

void SoftSurface::destroy() {
    owner_->forget(this);
    if (back_) {
        // The backend gets the last frame while its memory still exists, which is why this comes
        // before anything is deleted.
        if (platform::current_window()) platform::backend().display_released(frame());
        // The link is cut first so that the back buffer's own destroy() does not reach back into
        // this surface. The back buffer is deleted whatever its count, so a reference from
        // GetAttachedSurface does not outlive the primary surface.
        back_->front_ = nullptr;
        back_->destroy();
    }
    // A back buffer that goes first leaves its primary surface without a chain, and Flip there
    // answers DDERR_NOTFLIPPABLE from then on.
    if (front_) front_->back_ = nullptr;
    delete this;
}

HRESULT SoftDirectDraw::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) {
    if (HRESULT failure = injected_failure(Call::CreateSurface)) return failure;
    if (!desc || !surface || outer || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    // The caps field means something only when its flag is set. Without the flag the request is
    // taken as one for a plain surface, which must then give a size.
    DWORD caps = desc->dwFlags & DDSD_CAPS ? desc->ddsCaps.dwCaps : 0;
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        if (!cooperative_) return DDERR_NOCOOPERATIVELEVELSET;
        for (auto* s : surfaces_)
            if (s->is_primary()) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        bool chain = caps & DDSCAPS_FLIP;
        if (chain &&
            (!(desc->dwFlags & DDSD_BACKBUFFERCOUNT) || desc->dwBackBufferCount != 1 || !(caps & DDSCAPS_COMPLEX)))
            return DDERR_INVALIDCAPS;
        // The size in the description is not looked at: a primary surface always has that of the
        // display.
        SoftSurface* front = make(display_width, display_height, caps | DDSCAPS_FRONTBUFFER);
        if (chain) {
            SoftSurface* back = make(display_width, display_height,
                                     (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER);
            front->make_primary(back);
            back->Release();  // now held by the chain alone
        }
        *surface = front;
        return DD_OK;
    }
    constexpr DWORD size_flags = DDSD_WIDTH | DDSD_HEIGHT;
    if ((desc->dwFlags & size_flags) != size_flags || desc->dwWidth == 0 || desc->dwHeight == 0)
        return DDERR_INVALIDPARAMS;
    // The limit also keeps the casts to int and the pitch in range: 16384 pixels make rows of
    // 32768 bytes before padding.
    if (desc->dwWidth > 16384 || desc->dwHeight > 16384) return DDERR_TOOBIGSIZE;
    *surface = make(static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight), caps);
    return DD_OK;
}

// Finds the runs by skipping key pixels, then taking pixels up to the next key. In a row of 6 with
// the key at 0, 1 and 4 that gives 2 to 4 and 5 to 6. A row that ends in key pixels adds no empty
// run. The list returned holds until the next rebuild.
const std::vector<Span>& SoftSurface::opaque_spans() {
    if (spans_valid_) return spans_;
    spans_.clear();
    // One entry more than there are rows: the runs of row r lie from entry r up to entry r + 1,
    // and the extra one closes the last row. Two equal entries mean a row with nothing to draw.
    row_first_span_.assign(height_ + 1, 0);
    for (int y = 0; y < height_; ++y) {
        row_first_span_[y] = static_cast<int>(spans_.size());
        const uint16_t* p = pixel_row(y);
        for (int x = 0; x < width_;) {
            while (x < width_ && is_key(p[x])) ++x;
            int left = x;
            while (x < width_ && !is_key(p[x])) ++x;
            if (x > left) spans_.push_back(Span{y, left, x});
        }
    }
    row_first_span_[height_] = static_cast<int>(spans_.size());
    spans_valid_ = true;
    return spans_;
}

// Up to this width a keyed copy blends whole rows instead of walking the runs.
constexpr int narrow_copy = 64;

// Checks nothing itself: Blt and BltFast have made sure that both rectangles lie inside their
// surfaces and that neither surface is lost or locked.
void SoftSurface::copy(SoftSurface& source, const RECT& from, int x, int y, bool keyed) {
    drawn_ = ++drawings;
    int width = from.right - from.left;
    if (!keyed) {
        for (int r = from.top; r < from.bottom; ++r)
            std::memmove(pixel_row(y + r - from.top) + x, source.pixel_row(r) + from.left, width * 2);
        return;
    }
    DWORD key = source.key_.dwColorSpaceLowValue;
    // The blend compares with one 16-bit colour, so the key must be a single value that fits. Cast
    // down, a key of 0x10000 would become 0 and drop black pixels, while is_key matches nothing
    // for it. This path reads the source's pixels directly and needs no runs.
    if (width <= narrow_copy && &source != this && key == source.key_.dwColorSpaceHighValue && key <= 0xFFFF) {
        platform::keyed_blend_version().run(pixel_row(y) + x, pitch_ / 2, source.pixel_row(from.top) + from.left,
                                            source.pitch_ / 2, width, from.bottom - from.top,
                                            static_cast<uint16_t>(key));
        return;
    }
    const auto& spans = source.opaque_spans();
    for (int r = from.top; r < from.bottom; ++r) {
        // Shifted so that source columns index both rows. With from.left 100 and x 20, source
        // column 105 is written to column 25.
        uint16_t* to = pixel_row(y + r - from.top) + x - from.left;
        const uint16_t* src = source.pixel_row(r);
        // A row's spans lie left to right; a glyph of a strip of glyphs
        // needs only the few inside its rectangle.
        const Span* span = spans.data() + source.row_first_span_[r];
        const Span* end = spans.data() + source.row_first_span_[r + 1];
        // Binary search for the first run that ends beyond the left edge. Since right is
        // exclusive, a run 0 to 10 is skipped when from.left is 10.
        span = std::partition_point(span, end, [&](const Span& s) { return s.right <= from.left; });
        for (; span != end && span->left < from.right; ++span) {
            // Runs reaching over the rectangle are cut to it: for columns 25 to 45, runs 20 to 30
            // and 40 to 50 are copied as 25 to 30 and 40 to 45.
            int left = std::max<int>(span->left, from.left);
            int right = std::min<int>(span->right, from.right);
            std::memmove(to + left, src + left, (right - left) * 2);
        }
    }
}

void SoftSurface::stretch(SoftSurface& source, const RECT& from, const RECT& to) {
    drawn_ = ++drawings;
    // Both pointers start at the top left pixel of their rectangle, and both pitches are turned
    // from bytes into pixels.
    platform::stretch_pixels(source.pixel_row(from.top) + from.left, source.pitch_ / 2, from.right - from.left,
                             from.bottom - from.top, pixel_row(to.top) + to.left, pitch_ / 2, to.right - to.left,
                             to.bottom - to.top, stretch_columns_);
}

HRESULT SoftSurface::Blt(LPRECT dest_rect, LPDIRECTDRAWSURFACE source_surface, LPRECT source_rect, DWORD flags,
                         LPDDBLTFX) {
    if (HRESULT failure = injected_failure(Call::Blt)) return failure;
    RECT to = dest_rect ? *dest_rect : whole();
    if (!inside(to)) return DDERR_INVALIDRECT;
    if (lost_) return DDERR_SURFACELOST;
    if (busy()) return DDERR_SURFACEBUSY;
    // The cast takes for granted that the surface passed in was made by this code. Another
    // implementation of the interface must not be mixed in.
    auto* source = static_cast<SoftSurface*>(source_surface);
    // A source is required, so a fill by colour, which comes without one, is refused here as well.
    if (!source) return DDERR_INVALIDPARAMS;
    RECT from = source_rect ? *source_rect : source->whole();
    if (!source->inside(from)) return DDERR_INVALIDRECT;
    if (source->lost_) return DDERR_SURFACELOST;
    if (source->busy()) return DDERR_SURFACEBUSY;
    // Asking for the key on a source that has none set gives a plain copy, not an error.
    bool keyed = (flags & DDBLT_KEYSRC) && source->has_key_;
    bool same_size = from.right - from.left == to.right - to.left && from.bottom - from.top == to.bottom - to.top;
    if (same_size) {
        copy(*source, from, to.left, to.top, keyed);
        return DD_OK;
    }
    if (keyed) return DDERR_NOSTRETCHHW;  // the program never stretches with a key
    stretch(*source, from, to);
    return DD_OK;
}

HRESULT SoftSurface::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source_surface, LPRECT source_rect, DWORD flags) {
    if (HRESULT failure = injected_failure(Call::BltFast)) return failure;
    auto* source = static_cast<SoftSurface*>(source_surface);
    if (!source) return DDERR_INVALIDPARAMS;
    RECT from = source_rect ? *source_rect : source->whole();
    if (!source->inside(from)) return DDERR_INVALIDRECT;
    // Like the real call, BltFast does not clip: a rectangle reaching outside
    // the target is refused.
    int64_t right = int64_t{x} + (from.right - from.left), bottom = int64_t{y} + (from.bottom - from.top);
    // A negative x arrives as a huge unsigned number: -6 is 4294967290. Adding a width of 10 in 32
    // bits would wrap to 4 and pass, while the 64-bit sum stays far outside. The casts to int
    // below rely on this check.
    if (x > static_cast<DWORD>(width_) || y > static_cast<DWORD>(height_) || right > width_ || bottom > height_)
        return DDERR_INVALIDRECT;
    if (lost_ || source->lost_) return DDERR_SURFACELOST;
    if (busy() || source->busy()) return DDERR_SURFACEBUSY;
    copy(*source, from, static_cast<int>(x), static_cast<int>(y), (flags & DDBLTFAST_SRCCOLORKEY) && source->has_key_);
    return DD_OK;
}

HRESULT SoftSurface::Flip(LPDIRECTDRAWSURFACE target_override, DWORD) {
    if (HRESULT failure = injected_failure(Call::Flip)) return failure;
    if (!back_) return DDERR_NOTFLIPPABLE;
    // There is one back buffer, so an explicit target can only name that one.
    if (target_override && target_override != back_) return DDERR_INVALIDPARAMS;
    if (lost_ || back_->lost_) return DDERR_SURFACELOST;
    // A lock has given out a pointer into one of the two memories. Swapping them now would leave
    // it pointing into the other surface.
    if (busy() || back_->busy()) return DDERR_SURFACEBUSY;
    // Only the memory changes hands, so the program's surface pointers keep their roles. This
    // works because both have the same size and pitch. Afterwards the back buffer holds the former
    // front picture, not a copy of the new one.
    memory_.swap(back_->memory_);
    std::swap(drawn_, back_->drawn_);
    // The runs describe pixels that have just moved to the other surface, so neither list fits any
    // more.
    spans_valid_ = back_->spans_valid_ = false;
    bool changed = drawn_ != presented_;
    presented_ = drawn_;
    platform::backend().present(frame(), changed);
    return DD_OK;
}

}  // namespace

namespace platform {

// Holds plain pointers without references: an object enters in its constructor and leaves in its
// last Release. Being a local static, the list exists from its first use.
std::vector<IDirectDraw*>& soft_ddraw_objects() {
    static std::vector<IDirectDraw*> objects;
    return objects;
}

// The cast back from the interface holds only as long as nothing but a SoftDirectDraw is put on
// the list.
void lose_all_surfaces() {
    for (auto* object : soft_ddraw_objects())
        for (auto* surface : static_cast<SoftDirectDraw*>(object)->surfaces()) surface->lose();
}

void set_display_away(bool away) {
    // Surfaces are lost once, at the change to away, and a repeated call does nothing more. Coming
    // back restores none of them: it only lets the program's Restore calls succeed again.
    if (away && !display_away) lose_all_surfaces();
    display_away = away;
}

// Finds the first surface that has a back buffer. With none, out is left as it was and the result
// is false.
bool front_buffer(Frame& out) {
    for (auto* object : soft_ddraw_objects())
        for (auto* surface : static_cast<SoftDirectDraw*>(object)->surfaces())
            if (surface->is_primary()) {
                out = surface->frame();
                return true;
            }
    return false;
}

// Back buffers are on the list as well, so a flipping chain counts as two.
int live_surface_count() {
    int count = 0;
    for (auto* object : soft_ddraw_objects())
        count += static_cast<int>(static_cast<SoftDirectDraw*>(object)->surfaces().size());
    return count;
}

}  // namespace platform

HRESULT WINAPI DirectDrawCreate(GUID*, LPDIRECTDRAW* ddraw, IUnknown* outer) {
    if (!ddraw || outer) return DDERR_INVALIDPARAMS;
    *ddraw = nullptr;
    const platform::Backend& system = platform::backend_for("DirectDrawCreate");
    // The caller's pointer is already null at this point, so after a failure it does not hold a
    // stale object. On success the caller owns the new object's single reference.
    if (HRESULT failure = injected_failure(Call::DirectDrawCreate)) return failure;
    *ddraw = static_cast<IDirectDraw*>(new SoftDirectDraw(system.display_565()));
    return DD_OK;
}

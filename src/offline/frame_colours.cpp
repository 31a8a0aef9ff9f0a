#include "offline/frame_colours.h"

#include <algorithm>

#include "standin/pixel_colours.h"

namespace platform {

namespace {

constexpr int pixel_values = 1 << 16;

// BT.709 in 256ths, for 8-bit RGB to limited range: Y = 16 + (47 R + 157 G
// + 16 B) / 256; the colour differences around 128, each row summing to 0
// so that greys stay grey.
constexpr int luma_r = 47, luma_g = 157, luma_b = 16;
constexpr int cb_r = -26, cb_g = -86, cb_b = 112;
constexpr int cr_r = 112, cr_g = -102, cr_b = -10;
// A chroma sample sums four pixels: a quarter of 256ths is a shift by 10,
// after an offset that keeps the sum positive and rounds.
constexpr int chroma_shift = 10;
constexpr int chroma_offset = (128 << chroma_shift) + (1 << (chroma_shift - 1));

// A pair of rows: their luma, and the chroma of their 2×2 blocks. The
// channels are widened into plain arrays first, so that the arithmetic runs
// on arrays the compiler can vectorise; one version for each vector width
// the processor may have, chosen when the program loads (ThreadSanitizer
// cannot run that choice); one only where the compiler does not target x86.
struct RowPair {
    std::vector<uint16_t> r[2], g[2], b[2];
    explicit RowPair(int width) {
        for (int i = 0; i < 2; ++i) r[i].resize(width), g[i].resize(width), b[i].resize(width);
    }
};

#if !defined(__SANITIZE_THREAD__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target_clones("avx2", "default")))
#endif
void convert_pair(const uint16_t* const rows[2], bool is565, int width, RowPair& c, uint8_t* const luma[2],
                  uint8_t* cb, uint8_t* cr) {
    for (int i = 0; i < 2; ++i) {
        uint16_t* r = c.r[i].data();
        uint16_t* g = c.g[i].data();
        uint16_t* b = c.b[i].data();
        const uint16_t* p = rows[i];
        if (is565) {
            for (int x = 0; x < width; ++x) {
                r[x] = static_cast<uint16_t>(widen5(p[x] >> 11));
                g[x] = static_cast<uint16_t>(widen6((p[x] >> 5) & 63));
                b[x] = static_cast<uint16_t>(widen5(p[x] & 31));
            }
        } else {
            for (int x = 0; x < width; ++x) {
                r[x] = static_cast<uint16_t>(widen5((p[x] >> 10) & 31));
                g[x] = static_cast<uint16_t>(widen5((p[x] >> 5) & 31));
                b[x] = static_cast<uint16_t>(widen5(p[x] & 31));
            }
        }
        uint8_t* out = luma[i];
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<uint8_t>(16 + ((luma_r * r[x] + luma_g * g[x] + luma_b * b[x] + 128) >> 8));
    }
    const uint16_t *r0 = c.r[0].data(), *r1 = c.r[1].data(), *g0 = c.g[0].data(), *g1 = c.g[1].data();
    const uint16_t *b0 = c.b[0].data(), *b1 = c.b[1].data();
    for (int x = 0; x < width / 2; ++x) {
        int r = r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1];
        int g = g0[2 * x] + g0[2 * x + 1] + g1[2 * x] + g1[2 * x + 1];
        int b = b0[2 * x] + b0[2 * x + 1] + b1[2 * x] + b1[2 * x + 1];
        cb[x] = static_cast<uint8_t>((cb_r * r + cb_g * g + cb_b * b + chroma_offset) >> chroma_shift);
        cr[x] = static_cast<uint8_t>((cr_r * r + cr_g * g + cr_b * b + chroma_offset) >> chroma_shift);
    }
}

// Source row `y` enlarged `scale` times into `row`.
void enlarge(const uint16_t* pixels, int width, int y, int scale, std::vector<uint16_t>& row) {
    const uint16_t* from = pixels + size_t(y) * width;
    for (int x = 0; x < width; ++x) std::fill_n(row.begin() + x * scale, scale, from[x]);
}

}  // namespace

FrameColours::FrameColours(bool is565) : is565_(is565), rgb_(pixel_values) {
    for (unsigned p = 0; p < pixel_values; ++p) rgb_[p] = rgb_of(static_cast<uint16_t>(p), is565);
}

void FrameColours::to_rgb(const uint16_t* pixels, int width, int height, int scale, uint8_t* out, int stride) const {
    int out_width = width * scale;
    for (int y = 0; y < height; ++y) {
        const uint16_t* from = pixels + size_t(y) * width;
        auto* first = reinterpret_cast<uint32_t*>(out + size_t(y) * scale * stride);
        for (int x = 0; x < width; ++x) std::fill_n(first + x * scale, scale, rgb_[from[x]]);
        for (int copy = 1; copy < scale; ++copy)
            std::copy_n(first, out_width, reinterpret_cast<uint32_t*>(out + (size_t(y) * scale + copy) * stride));
    }
}

void FrameColours::to_yuv420(const uint16_t* pixels, int width, int height, int scale, uint8_t* const planes[3],
                             const int strides[3]) const {
    int out_width = width * scale, out_height = height * scale;
    std::vector<uint16_t> enlarged[2] = {std::vector<uint16_t>(out_width), std::vector<uint16_t>(out_width)};
    RowPair channels(out_width);
    for (int y = 0; y + 1 < out_height; y += 2) {
        const uint16_t* rows[2];
        for (int i = 0; i < 2; ++i) {
            int source_row = (y + i) / scale;
            if (scale == 1) {
                rows[i] = pixels + size_t(source_row) * width;
            } else {
                enlarge(pixels, width, source_row, scale, enlarged[i]);
                rows[i] = enlarged[i].data();
            }
        }
        uint8_t* luma[2] = {planes[0] + size_t(y) * strides[0], planes[0] + size_t(y + 1) * strides[0]};
        convert_pair(rows, is565_, out_width, channels, luma, planes[1] + size_t(y / 2) * strides[1],
                     planes[2] + size_t(y / 2) * strides[2]);
    }
}

}  // namespace platform

#include "offline/frame_colours.h"

#include <algorithm>

#include "offline/recorder.h"
#include "standin/pixel_colours.h"

#if MORVANE_X86_VERSIONS
#include <immintrin.h>
#endif

namespace platform {

namespace {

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

// The plain loops take the rows in pieces, their channels widened into
// small arrays first, so that the arithmetic runs on arrays the compiler
// can vectorise.
constexpr int piece = 32;

struct Channels {
    uint16_t r[2][piece], g[2][piece], b[2][piece];
};

inline void widen_piece(const uint16_t* p, int n, bool is565, uint16_t* r, uint16_t* g, uint16_t* b) {
    if (is565) {
        for (int x = 0; x < n; ++x) {
            r[x] = static_cast<uint16_t>(widen5(p[x] >> 11));
            g[x] = static_cast<uint16_t>(widen6((p[x] >> 5) & 63));
            b[x] = static_cast<uint16_t>(widen5(p[x] & 31));
        }
    } else {
        for (int x = 0; x < n; ++x) {
            r[x] = static_cast<uint16_t>(widen5((p[x] >> 10) & 31));
            g[x] = static_cast<uint16_t>(widen5((p[x] >> 5) & 31));
            b[x] = static_cast<uint16_t>(widen5(p[x] & 31));
        }
    }
}

void plain_yuv_rows(const uint16_t* const rows[2], bool is565, int width, uint8_t* const luma[2], uint8_t* cb,
                    uint8_t* cr) {
    Channels c;
    for (int x0 = 0; x0 < width; x0 += piece) {
        int n = std::min(piece, width - x0);
        for (int i = 0; i < 2; ++i) {
            widen_piece(rows[i] + x0, n, is565, c.r[i], c.g[i], c.b[i]);
            uint8_t* out = luma[i] + x0;
            for (int x = 0; x < n; ++x)
                out[x] = static_cast<uint8_t>(
                    16 + ((luma_r * c.r[i][x] + luma_g * c.g[i][x] + luma_b * c.b[i][x] + 128) >> 8));
        }
        for (int x = 0; x < n / 2; ++x) {
            int r = c.r[0][2 * x] + c.r[0][2 * x + 1] + c.r[1][2 * x] + c.r[1][2 * x + 1];
            int g = c.g[0][2 * x] + c.g[0][2 * x + 1] + c.g[1][2 * x] + c.g[1][2 * x + 1];
            int b = c.b[0][2 * x] + c.b[0][2 * x + 1] + c.b[1][2 * x] + c.b[1][2 * x + 1];
            cb[x0 / 2 + x] = static_cast<uint8_t>((cb_r * r + cb_g * g + cb_b * b + chroma_offset) >> chroma_shift);
            cr[x0 / 2 + x] = static_cast<uint8_t>((cr_r * r + cr_g * g + cr_b * b + chroma_offset) >> chroma_shift);
        }
    }
}

void plain_rgb_row(const uint16_t* row, bool is565, int width, uint32_t* out) {
    if (is565)
        for (int x = 0; x < width; ++x) out[x] = rgb_of(row[x], true);
    else
        for (int x = 0; x < width; ++x) out[x] = rgb_of(row[x], false);
}

#if MORVANE_X86_VERSIONS
// Sixteen pixels' channels, 8-bit values in 16-bit lanes, widened as
// widen5 and widen6 do.
struct Widened {
    __m256i r, g, b;
};

__attribute__((target("avx2"), always_inline)) inline __m256i widen5_lanes(__m256i v) {
    return _mm256_or_si256(_mm256_slli_epi16(v, 3), _mm256_srli_epi16(v, 2));
}

__attribute__((target("avx2"), always_inline)) inline Widened widen_lanes(const uint16_t* p, bool is565) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i five = _mm256_set1_epi16(31);
    __m256i b = widen5_lanes(_mm256_and_si256(v, five));
    if (is565) {
        __m256i g = _mm256_and_si256(_mm256_srli_epi16(v, 5), _mm256_set1_epi16(63));
        g = _mm256_or_si256(_mm256_slli_epi16(g, 2), _mm256_srli_epi16(g, 4));
        return {widen5_lanes(_mm256_srli_epi16(v, 11)), g, b};
    }
    return {widen5_lanes(_mm256_and_si256(_mm256_srli_epi16(v, 10), five)),
            widen5_lanes(_mm256_and_si256(_mm256_srli_epi16(v, 5), five)), b};
}

// The sums stay below 2¹⁶ (220 · 255 + 128), so 16-bit lanes hold them.
__attribute__((target("avx2"), always_inline)) inline __m256i luma_lanes(const Widened& c) {
    __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(c.r, _mm256_set1_epi16(luma_r)),
                                   _mm256_mullo_epi16(c.g, _mm256_set1_epi16(luma_g)));
    sum = _mm256_add_epi16(
        sum, _mm256_add_epi16(_mm256_mullo_epi16(c.b, _mm256_set1_epi16(luma_b)), _mm256_set1_epi16(128)));
    return _mm256_add_epi16(_mm256_srli_epi16(sum, 8), _mm256_set1_epi16(16));
}

// Bytes of the 16-bit lanes of two registers, in order.
__attribute__((target("avx2"), always_inline)) inline __m256i bytes_of(__m256i low, __m256i high) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
}

// Words of the 32-bit lanes of two registers, in order.
__attribute__((target("avx2"), always_inline)) inline __m256i words_of(__m256i low, __m256i high) {
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8);
}

// One colour difference of eight 2×2 blocks, from their channel sums in
// 32-bit lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i difference(__m256i r, __m256i g, __m256i b, int kr,
                                                                         int kg, int kb) {
    __m256i sum =
        _mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(kr)), _mm256_mullo_epi32(g, _mm256_set1_epi32(kg)));
    sum = _mm256_add_epi32(
        sum, _mm256_add_epi32(_mm256_mullo_epi32(b, _mm256_set1_epi32(kb)), _mm256_set1_epi32(chroma_offset)));
    return _mm256_srai_epi32(sum, chroma_shift);
}

// 32 pixels of both rows at a time: their luma, and the chroma of their 16
// blocks; the rest of the rows goes to the plain loop.
__attribute__((target("avx2"))) void avx2_yuv_rows(const uint16_t* const rows[2], bool is565, int width,
                                                   uint8_t* const luma[2], uint8_t* cb, uint8_t* cr) {
    constexpr int step = 32, half = 16;
    const __m256i ones = _mm256_set1_epi16(1);
    int x = 0;
    for (; x + step <= width; x += step) {
        Widened c[2][2];  // [row][half]
        for (int i = 0; i < 2; ++i) {
            for (int h = 0; h < 2; ++h) c[i][h] = widen_lanes(rows[i] + x + h * half, is565);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(luma[i] + x),
                                bytes_of(luma_lanes(c[i][0]), luma_lanes(c[i][1])));
        }
        // Each block's sums: the two rows added, then the pairs of columns.
        __m256i blue[2], red[2];
        for (int h = 0; h < 2; ++h) {
            __m256i r = _mm256_madd_epi16(_mm256_add_epi16(c[0][h].r, c[1][h].r), ones);
            __m256i g = _mm256_madd_epi16(_mm256_add_epi16(c[0][h].g, c[1][h].g), ones);
            __m256i b = _mm256_madd_epi16(_mm256_add_epi16(c[0][h].b, c[1][h].b), ones);
            blue[h] = difference(r, g, b, cb_r, cb_g, cb_b);
            red[h] = difference(r, g, b, cr_r, cr_g, cr_b);
        }
        __m256i both = bytes_of(words_of(blue[0], blue[1]), words_of(red[0], red[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + x / 2), _mm256_castsi256_si128(both));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + x / 2), _mm256_extracti128_si256(both, 1));
    }
    if (x == width) return;
    const uint16_t* rest[2] = {rows[0] + x, rows[1] + x};
    uint8_t* const rest_luma[2] = {luma[0] + x, luma[1] + x};
    plain_yuv_rows(rest, is565, width - x, rest_luma, cb + x / 2, cr + x / 2);
}

// Sixteen 0RGB words at a time: green over blue in the low half of each
// word, red in the high half.
__attribute__((target("avx2"))) void avx2_rgb_row(const uint16_t* row, bool is565, int width, uint32_t* out) {
    constexpr int step = 16;
    int x = 0;
    for (; x + step <= width; x += step) {
        Widened c = widen_lanes(row + x, is565);
        __m256i low = _mm256_permute4x64_epi64(_mm256_or_si256(_mm256_slli_epi16(c.g, 8), c.b), 0xD8);
        __m256i high = _mm256_permute4x64_epi64(c.r, 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_unpacklo_epi16(low, high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8), _mm256_unpackhi_epi16(low, high));
    }
    plain_rgb_row(row + x, is565, width - x, out + x);
}
#endif

ProcessorVersions<ColourLoops>& versions() {
    // clang-format off
    static ProcessorVersions<ColourLoops> versions{
#if MORVANE_X86_VERSIONS
        {__builtin_cpu_supports("avx2"), Extensions::avx2,  "avx2",  {avx2_yuv_rows, avx2_rgb_row}},
#endif
        {1,                              Extensions::plain, "plain", {plain_yuv_rows, plain_rgb_row}},
    };
    // clang-format on
    return versions;
}

// A row of `width` pixels enlarged `scale` times, with the scale known to the
// compiler, which then copies whole vectors.
template <int scale, class Pixel>
void enlarge_by(const Pixel* from, int width, Pixel* to) {
    for (int x = 0; x < width; ++x)
        for (int i = 0; i < scale; ++i) to[x * scale + i] = from[x];
}

template <class Pixel>
void enlarge(const Pixel* from, int width, int scale, Pixel* to) {
    static_assert(Recorder::largest_scale == 6);
    switch (scale) {
        case 2: return enlarge_by<2>(from, width, to);
        case 3: return enlarge_by<3>(from, width, to);
        case 4: return enlarge_by<4>(from, width, to);
        case 5: return enlarge_by<5>(from, width, to);
        default: return enlarge_by<6>(from, width, to);
    }
}

}  // namespace

const std::vector<ColourVersion>& colour_versions() { return versions().all(); }
const ColourVersion& colour_version() { return versions().in_use(); }
void use_colour_version(const ColourVersion& version) { versions().use(version); }

FrameColours::FrameColours(bool is565) : is565_(is565) {}

uint32_t FrameColours::rgb(uint16_t pixel) const { return rgb_of(pixel, is565_); }

void FrameColours::to_rgb(const uint16_t* pixels, int width, int height, int scale, uint8_t* out, int stride) const {
    auto rgb_row = colour_version().run.rgb_row;
    int out_width = width * scale;
    std::vector<uint32_t> widened(scale > 1 ? width : 0);
    for (int y = 0; y < height; ++y) {
        const uint16_t* from = pixels + size_t(y) * width;
        auto* first = reinterpret_cast<uint32_t*>(out + size_t(y) * scale * stride);
        if (scale == 1) {
            rgb_row(from, is565_, width, first);
            continue;
        }
        rgb_row(from, is565_, width, widened.data());
        enlarge(widened.data(), width, scale, first);
        for (int copy = 1; copy < scale; ++copy)
            std::copy_n(first, out_width, reinterpret_cast<uint32_t*>(out + (size_t(y) * scale + copy) * stride));
    }
}

void FrameColours::to_yuv420(const uint16_t* pixels, int width, int height, int scale, uint8_t* const planes[3],
                             const int strides[3]) const {
    auto yuv_rows = colour_version().run.yuv_rows;
    int out_width = width * scale, out_height = height * scale;
    std::vector<uint16_t> enlarged[2] = {std::vector<uint16_t>(out_width), std::vector<uint16_t>(out_width)};
    for (int y = 0; y + 1 < out_height; y += 2) {
        const uint16_t* rows[2];
        for (int i = 0; i < 2; ++i) {
            int source_row = (y + i) / scale;
            if (scale == 1) {
                rows[i] = pixels + size_t(source_row) * width;
            } else {
                enlarge(pixels + size_t(source_row) * width, width, scale, enlarged[i].data());
                rows[i] = enlarged[i].data();
            }
        }
        uint8_t* luma[2] = {planes[0] + size_t(y) * strides[0], planes[0] + size_t(y + 1) * strides[0]};
        yuv_rows(rows, is565_, out_width, luma, planes[1] + size_t(y / 2) * strides[1],
                 planes[2] + size_t(y / 2) * strides[2]);
    }
}

}  // namespace platform

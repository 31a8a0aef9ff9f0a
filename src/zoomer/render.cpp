#include "zoomer/render.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "zoomer/precalc.h"

namespace {

constexpr int last_ring = ring_count - 1;

// The definition, pixel by pixel in rows.
void plain(uint16_t* pixels, int pitch, const uint16_t* palette, int16_t depth_offset, int16_t angle_offset) {
    const uint16_t angle_shift = static_cast<uint16_t>(angle_offset);
    const uint16_t depth_shift = static_cast<uint16_t>(depth_offset);
    for (int r = 0; r < frame_height; ++r) {
        const uint16_t* angles = angle_table + r * frame_width;
        const uint16_t* depths = depth_table + r * frame_width;
        uint16_t* out = pixels + r * pitch;
        for (int col = 0; col < frame_width; ++col) {
            unsigned a = static_cast<uint16_t>(angles[col] + angle_shift) % ring_samples;
            unsigned d = static_cast<uint16_t>(depths[col] + depth_shift);
            if (d > last_ring) d = last_ring;
            out[col] = palette[ring_image[a * ring_count + d]];
        }
    }
}

// The ring image is angle-major with rows of 4096 bytes, the size of a page
// and of the first-level cache's set stride: the samples of all directions
// at one depth share a cache set, and each direction is a page of its own.
// Read in rows, pixel after pixel, three look-ups in four miss that cache
// and its address translation. The strips therefore read the tiled copy, in
// which 16 neighbouring directions of 4 neighbouring rings share a line:
// they first work out the offsets of a few rows, then read the samples in
// narrow blocks down those rows, where neighbouring pixels share lines and
// pages, and last turn the counts into colours.
constexpr int strip_rows = 8;
constexpr int block_columns = 4;
constexpr int chunk = 32;                                                // pixels of one AVX-512 register
constexpr int padded_width = (frame_width + chunk - 1) / chunk * chunk;  // room for whole registers
static_assert(frame_height % strip_rows == 0 && frame_width % block_columns == 0);

// The columns past the frame's width, there for whole registers, keep offset
// 0 and count 0: harmless reads.
struct Strip {
    alignas(64) uint32_t offsets[strip_rows][padded_width] = {};
    alignas(64) uint8_t counts[strip_rows][padded_width] = {};
};

// The offsets of the strip's rows from row r0 on.
inline __attribute__((always_inline)) void ring_offsets(Strip& strip, int r0, int16_t depth_offset,
                                                        int16_t angle_offset) {
    const uint16_t angle_shift = static_cast<uint16_t>(angle_offset);
    const uint16_t depth_shift = static_cast<uint16_t>(depth_offset);
    for (int s = 0; s < strip_rows; ++s) {
        const uint16_t* angles = angle_table + (r0 + s) * frame_width;
        const uint16_t* depths = depth_table + (r0 + s) * frame_width;
        for (int col = 0; col < frame_width; ++col) {
            unsigned a = static_cast<uint16_t>(angles[col] + angle_shift) % ring_samples;
            unsigned d = std::min<unsigned>(static_cast<uint16_t>(depths[col] + depth_shift), last_ring);
            strip.offsets[s][col] = ring_tile_offset(a, d);
        }
    }
}

// Plain loads, kept out of the vector versions so that the compiler makes
// no gathers of them: where this was measured, a 16-lane gather took about
// four times as long as 16 plain loads. Each 64-bit load brings two
// offsets and eight counts leave in one 64-bit store, as the load and store
// ports, not the arithmetic, are what this loop waits for.
constexpr int packed_counts = 8;
static_assert(padded_width >= (frame_width + packed_counts - 1) / packed_counts * packed_counts);

__attribute__((noinline)) void read_counts(Strip& strip) {
    for (int c0 = 0; c0 < frame_width; c0 += packed_counts)
        for (int s = 0; s < strip_rows; ++s) {
            uint64_t counts = 0;
            for (int i = 0; i < packed_counts; i += 2) {
                uint64_t two;
                std::memcpy(&two, &strip.offsets[s][c0 + i], sizeof two);
                counts |= uint64_t{ring_tiles[static_cast<uint32_t>(two)]} << (8 * i);
                counts |= uint64_t{ring_tiles[two >> 32]} << (8 * i + 8);
            }
            std::memcpy(&strip.counts[s][c0], &counts, sizeof counts);
        }
}

// Without registers to hold the palette, the colour is read with the count.
void plain_strips(uint16_t* pixels, int pitch, const uint16_t* palette, int16_t depth_offset, int16_t angle_offset) {
    Strip strip;
    for (int r0 = 0; r0 < frame_height; r0 += strip_rows) {
        ring_offsets(strip, r0, depth_offset, angle_offset);
        for (int c0 = 0; c0 < frame_width; c0 += block_columns)
            for (int s = 0; s < strip_rows; ++s) {
                uint16_t* out = pixels + (r0 + s) * pitch;
                for (int col = c0; col < c0 + block_columns; ++col) out[col] = palette[ring_tiles[strip.offsets[s][col]]];
            }
    }
}

// The 256 colours a frame can read sit in eight registers; two-register
// permutes pick from 64 of them at a time and the top two bits of the count
// choose among the four results.
struct PaletteRegisters {
    __m512i part[8];
};

__attribute__((target("avx512bw"), always_inline)) inline __m512i colours_of(const PaletteRegisters& p,
                                                                             __m512i counts) {
    __m512i c0 = _mm512_permutex2var_epi16(p.part[0], counts, p.part[1]);
    __m512i c1 = _mm512_permutex2var_epi16(p.part[2], counts, p.part[3]);
    __m512i c2 = _mm512_permutex2var_epi16(p.part[4], counts, p.part[5]);
    __m512i c3 = _mm512_permutex2var_epi16(p.part[6], counts, p.part[7]);
    __mmask32 bit6 = _mm512_test_epi16_mask(counts, _mm512_set1_epi16(64));
    __mmask32 bit7 = _mm512_test_epi16_mask(counts, _mm512_set1_epi16(128));
    __m512i low = _mm512_mask_blend_epi16(bit6, c0, c1), high = _mm512_mask_blend_epi16(bit6, c2, c3);
    return _mm512_mask_blend_epi16(bit7, low, high);
}

__attribute__((target("avx512bw"))) void avx512_strips(uint16_t* pixels, int pitch, const uint16_t* palette,
                                                       int16_t depth_offset, int16_t angle_offset) {
    PaletteRegisters p;
    for (int i = 0; i < 8; ++i) p.part[i] = _mm512_loadu_si512(palette + i * chunk);
    Strip strip;
    for (int r0 = 0; r0 < frame_height; r0 += strip_rows) {
        ring_offsets(strip, r0, depth_offset, angle_offset);
        read_counts(strip);
        for (int s = 0; s < strip_rows; ++s) {
            uint16_t* out = pixels + (r0 + s) * pitch;
            for (int col = 0; col < frame_width; col += chunk) {
                int n = std::min(chunk, frame_width - col);
                __mmask32 store = n == chunk ? ~__mmask32{0} : (__mmask32{1} << n) - 1;
                __m256i counts = _mm256_load_si256(reinterpret_cast<const __m256i*>(strip.counts[s] + col));
                _mm512_mask_storeu_epi16(out + col, store, colours_of(p, _mm512_cvtepu8_epi16(counts)));
            }
        }
    }
}

platform::ProcessorVersions<RenderFractal>& versions() {
    static platform::ProcessorVersions<RenderFractal> versions{
        {__builtin_cpu_supports("avx512bw"), "avx512bw", avx512_strips}, {1, "strips", plain_strips}, {1, "plain", plain}};
    return versions;
}

}  // namespace

const std::vector<RenderVersion>& render_versions() { return versions().all(); }
const RenderVersion& render_version() { return versions().in_use(); }
void use_render_version(const RenderVersion& version) { versions().use(version); }

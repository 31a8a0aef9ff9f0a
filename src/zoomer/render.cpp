#include "zoomer/render.h"

#include <algorithm>
#include <cstring>

#include "zoomer/precalc.h"

#if MORVANE_X86_VERSIONS
#include <immintrin.h>
#endif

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
// which 8 neighbouring directions of 8 neighbouring rings share a line:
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

// Without registers to hold the palette, the colour is read with the count.
void plain_strips(uint16_t* pixels, int pitch, const uint16_t* palette, int16_t depth_offset, int16_t angle_offset) {
    Strip strip;
    for (int r0 = 0; r0 < frame_height; r0 += strip_rows) {
        ring_offsets(strip, r0, depth_offset, angle_offset);
        for (int c0 = 0; c0 < frame_width; c0 += block_columns)
            for (int s = 0; s < strip_rows; ++s) {
                uint16_t* out = pixels + (r0 + s) * pitch;
                for (int col = c0; col < c0 + block_columns; ++col)
                    out[col] = palette[ring_tiles[strip.offsets[s][col]]];
            }
    }
}

#if MORVANE_X86_VERSIONS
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

// A block's samples by plain loads, eight to a 64-bit store.
__attribute__((noinline)) void read_samples(const uint32_t* offsets, uint8_t* counts) {
    for (int c0 = 0; c0 < chunk; c0 += packed_counts) {
        uint64_t packed = 0;
        for (int i = 0; i < packed_counts; ++i) packed |= uint64_t{ring_tiles[offsets[c0 + i]]} << (8 * i);
        std::memcpy(counts + c0, &packed, sizeof packed);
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

// AVX2 has no registers for the palette either: the colour is read with the
// count, and four colours leave in one 64-bit store. The offsets are worked
// out for a strip's rows at once, which lie in a row in the tables.
constexpr int strip_pixels = strip_rows * frame_width;
constexpr int avx2_lanes = 16;  // 16-bit lanes of a register
static_assert(strip_pixels % avx2_lanes == 0);

// A ring's offset in 16-bit lanes: its low half (the ring tile, the
// direction and ring in the tile, and the lowest bit of the band) and its
// high half (the band's other bits).
static_assert(tile_directions == 8 && tile_rings == 8 && band_tiles * tile_bytes == 1 << 15 &&
                  ring_tile_offset(ring_samples - 1, last_ring) == 0x3FFFFF,
              "the band starts at bit 15, the ring tile at bit 6");

__attribute__((target("avx2"))) void avx2_ring_offsets(uint32_t* offsets, int r0, int16_t depth_offset,
                                                       int16_t angle_offset) {
    const __m256i angle_shift = _mm256_set1_epi16(angle_offset), depth_shift = _mm256_set1_epi16(depth_offset);
    const __m256i directions = _mm256_set1_epi16(ring_samples - 1), last = _mm256_set1_epi16(last_ring);
    const __m256i within = _mm256_set1_epi16(7);
    const uint16_t* angles = angle_table + r0 * frame_width;
    const uint16_t* depths = depth_table + r0 * frame_width;
    for (int i = 0; i < strip_pixels; i += avx2_lanes) {
        __m256i a = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(angles + i)), angle_shift);
        __m256i d = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(depths + i)), depth_shift);
        a = _mm256_and_si256(a, directions);
        d = _mm256_min_epu16(d, last);
        __m256i ring = _mm256_or_si256(_mm256_andnot_si256(_mm256_set1_epi16(0x3F), _mm256_slli_epi16(d, 3)),
                                       _mm256_and_si256(d, within));
        __m256i direction = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(a, within), 3),
                                            _mm256_slli_epi16(_mm256_srli_epi16(a, 3), 15));
        // In order after the unpacks, which work within each half of the register.
        __m256i low = _mm256_permute4x64_epi64(_mm256_or_si256(ring, direction), 0xD8);
        __m256i high = _mm256_permute4x64_epi64(_mm256_srli_epi16(a, 4), 0xD8);
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets + i), _mm256_unpacklo_epi16(low, high));
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets + i + 8), _mm256_unpackhi_epi16(low, high));
    }
}

__attribute__((noinline)) void read_colours(const uint32_t* offsets, const uint16_t* palette, uint16_t* pixels,
                                            int pitch) {
    constexpr int packed = 4;
    for (int c0 = 0; c0 < frame_width; c0 += packed)
        for (int s = 0; s < strip_rows; ++s) {
            uint64_t colours = 0;
            for (int i = 0; i < packed; i += 2) {
                uint64_t two;
                std::memcpy(&two, offsets + s * frame_width + c0 + i, sizeof two);
                colours |= uint64_t{palette[ring_tiles[static_cast<uint32_t>(two)]]} << (16 * i);
                colours |= uint64_t{palette[ring_tiles[two >> 32]]} << (16 * i + 16);
            }
            std::memcpy(pixels + s * pitch + c0, &colours, sizeof colours);
        }
}

__attribute__((target("avx2"))) void avx2_strips(uint16_t* pixels, int pitch, const uint16_t* palette,
                                                 int16_t depth_offset, int16_t angle_offset) {
    alignas(32) uint32_t offsets[strip_pixels];
    for (int r0 = 0; r0 < frame_height; r0 += strip_rows) {
        avx2_ring_offsets(offsets, r0, depth_offset, angle_offset);
        read_colours(offsets, palette, pixels + r0 * pitch, pitch);
    }
}
#endif

// Blocks of 8 columns × 4 rows. Where the view is turned and zoomed, the
// samples of most blocks lie within a few neighbouring tiles of the ring
// image: 4 bands of directions × 2 or 4 tiles of rings, which are 128 or
// 256 bytes in a row in each band. Those tiles are loaded whole into
// registers and the block's 32 samples picked from them with byte
// permutes, which costs a fraction of 32 single loads; the blocks whose
// samples lie further apart, near the frame's centre, read them one by one.
// Which kind a block is follows from the tables alone: its spread of
// directions and of rings, whatever the offsets (their remainder modulo the
// tile's size may push the samples one tile further, which the spread
// allows for; the clamp at the last ring only draws them closer).
constexpr int block_width = 8;
constexpr int block_height = 4;
constexpr int block_pixels = block_width * block_height;
static_assert(block_pixels == chunk && frame_height % block_height == 0);
// The last column of blocks overlaps the one before it, so that 300 columns
// need no narrower block; the overlap is written twice, alike.
constexpr int block_row_count = frame_height / block_height;
constexpr int block_column_count = (frame_width + block_width - 1) / block_width;
constexpr int block_count = block_row_count * block_column_count;
constexpr int padded_blocks = (block_count + 15) / 16 * 16;  // whole registers of 16 blocks
// The spread of directions or rings that n tiles hold, whatever the
// remainder of the first.
constexpr int spread_of(int tiles, int tile_size) { return (tiles - 1) * tile_size; }
constexpr int most_bands = 4, most_ring_tiles = 4;
static_assert(spread_of(most_bands, tile_directions) + tile_directions <= 32 &&
              spread_of(most_ring_tiles, tile_rings) + tile_rings <= 32);

// Boxes of bands × ring tiles, the smallest that holds the block first.
enum BlockKind { box_2x2, box_4x2, box_4x4, scattered, block_kinds };

struct LookUpPlan {
    // Per block, in the order of their kinds: its pixels' directions and
    // rings before the offsets, row after row, and the first of each.
    alignas(64) uint16_t angles[block_count][block_pixels];
    alignas(64) uint16_t depths[block_count][block_pixels];
    uint16_t first_angle[padded_blocks];
    uint16_t first_depth[padded_blocks];
    // The same less the first, in bytes, for the blocks in boxes: half the
    // memory that each frame reads.
    alignas(32) uint8_t angle_steps[block_count][block_pixels];
    alignas(32) uint8_t depth_steps[block_count][block_pixels];
    uint16_t left[padded_blocks];
    uint16_t top[padded_blocks];
    int kind_end[block_kinds];  // blocks of kind k end here
};
LookUpPlan plan;

BlockKind kind_of(int spread_angles, int spread_depths) {
    if (spread_angles > spread_of(4, tile_directions) || spread_depths > spread_of(4, tile_rings)) return scattered;
    if (spread_depths > spread_of(2, tile_rings)) return box_4x4;
    return spread_angles > spread_of(2, tile_directions) ? box_4x2 : box_2x2;
}

#if MORVANE_X86_VERSIONS
// A block's 32 directions and rings after the offsets, in 16-bit lanes.
struct BlockSamples {
    __m512i a;  // direction after the offset, 0..1023
    __m512i d;  // ring after the offset, clamped
};

__attribute__((target("avx512bw"), always_inline)) inline BlockSamples block_samples(int b, int16_t depth_offset,
                                                                                     int16_t angle_offset) {
    __m512i a = _mm512_add_epi16(_mm512_load_si512(plan.angles[b]), _mm512_set1_epi16(angle_offset));
    __m512i d = _mm512_add_epi16(_mm512_load_si512(plan.depths[b]), _mm512_set1_epi16(depth_offset));
    return {_mm512_and_si512(a, _mm512_set1_epi16(ring_samples - 1)),
            _mm512_min_epu16(d, _mm512_set1_epi16(last_ring))};
}

__attribute__((target("avx512bw"), always_inline)) inline void store_block(uint16_t* out, int pitch, __m512i colours) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_castsi512_si128(colours));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pitch), _mm512_extracti32x4_epi32(colours, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * pitch), _mm512_extracti32x4_epi32(colours, 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * pitch), _mm512_extracti32x4_epi32(colours, 3));
}

// Where each block in a box finds its tiles and its pixels in this frame,
// and the three numbers that place its samples in the box; worked out for
// all blocks at once before any is drawn.
struct BoxPlaces {
    alignas(64) uint32_t tiles[padded_blocks];   // offset of the box's first tile in ring_tiles
    alignas(64) uint32_t pixels[padded_blocks];  // offset of the block's first pixel in the frame
    // Bytes 0..2 of each: the first direction's place in its tile, the first
    // ring's place in its tile and the rings to the last ring (at most 255).
    alignas(64) uint32_t steps[padded_blocks];
};

__attribute__((target("avx512bw"), always_inline)) inline __m512i widen(const uint16_t* from) {
    return _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
}

// The box's first tile holds the block's first direction and ring. Within
// the box a pixel lies `band` directions and `ring` rings on from the tile's
// corner, both under 32 and so in a byte.
__attribute__((target("avx512bw"))) void place_boxes(int end, int pitch, int16_t depth_offset, int16_t angle_offset,
                                                     BoxPlaces& places) {
    const __m512i angle_shift = _mm512_set1_epi32(static_cast<uint16_t>(angle_offset));
    const __m512i depth_shift = _mm512_set1_epi32(static_cast<uint16_t>(depth_offset));
    const __m512i last = _mm512_set1_epi32(last_ring), tile_corner = _mm512_set1_epi32(~(tile_rings - 1));
    for (int b = 0; b < end; b += 16) {
        __m512i first_a = _mm512_and_si512(_mm512_add_epi32(widen(plan.first_angle + b), angle_shift),
                                           _mm512_set1_epi32(ring_samples - 1));
        __m512i first_d = _mm512_add_epi32(widen(plan.first_depth + b), depth_shift);
        __m512i corner_d = _mm512_and_si512(_mm512_min_epu32(first_d, last), tile_corner);
        // The band's tiles, then the ring's: a ring of 8·t is tile t, 64·t bytes on.
        __m512i tiles =
            _mm512_add_epi32(_mm512_mullo_epi32(_mm512_srli_epi32(first_a, 3), _mm512_set1_epi32(band_bytes)),
                             _mm512_slli_epi32(corner_d, 3));
        // Past the last ring every ring is the last: first_d lies more than
        // the rest of its tile on only when corner_d is the last tile, and
        // then no ring of the block reaches further than to_last.
        __m512i rest_of_tile = _mm512_min_epu32(_mm512_sub_epi32(first_d, corner_d), _mm512_set1_epi32(255 - 32));
        __m512i to_last = _mm512_min_epu32(_mm512_sub_epi32(last, corner_d), _mm512_set1_epi32(255));
        __m512i steps =
            _mm512_or_si512(_mm512_and_si512(first_a, _mm512_set1_epi32(tile_directions - 1)),
                            _mm512_or_si512(_mm512_slli_epi32(rest_of_tile, 8), _mm512_slli_epi32(to_last, 16)));
        __m512i at =
            _mm512_add_epi32(_mm512_mullo_epi32(widen(plan.top + b), _mm512_set1_epi32(pitch)), widen(plan.left + b));
        _mm512_store_si512(places.tiles + b, tiles);
        _mm512_store_si512(places.pixels + b, at);
        _mm512_store_si512(places.steps + b, steps);
    }
}

// A box anchored at the tile that holds the block's first direction and
// ring: `bands` × `rings` tiles. Each pixel's byte index picks from a pair
// of tiles of one band (bit 6 the tile, bits 3..5 the direction in it, bits
// 0..2 the ring); the pixel's band and, in a box of 4 ring tiles, its pair
// choose among the results.
template <int bands, int rings>
__attribute__((target("avx512bw,avx512vbmi"))) void boxes(int from, int to, const PaletteRegisters& p,
                                                          const BoxPlaces& places, uint16_t* pixels, int pitch) {
    static_assert(spread_of(bands, tile_directions) + tile_directions <= 32, "bands in bits 3 and 4");
    for (int b = from; b < to; ++b) {
        const uint8_t* steps = reinterpret_cast<const uint8_t*>(places.steps + b);
        __m512i band = _mm512_add_epi8(
            _mm512_castsi256_si512(_mm256_load_si256(reinterpret_cast<const __m256i*>(plan.angle_steps[b]))),
            _mm512_set1_epi8(static_cast<char>(steps[0])));
        __m512i ring = _mm512_min_epu8(
            _mm512_adds_epu8(
                _mm512_castsi256_si512(_mm256_load_si256(reinterpret_cast<const __m256i*>(plan.depth_steps[b]))),
                _mm512_set1_epi8(static_cast<char>(steps[1]))),
            _mm512_set1_epi8(static_cast<char>(steps[2])));
        // The byte index into a pair of tiles: bit 6 the tile, bits 3..5 the
        // direction in it, bits 0..2 the ring. (Shifted in 16-bit lanes; the
        // masks drop what crossed into the next byte.)
        __m512i index = _mm512_ternarylogic_epi32(_mm512_slli_epi16(ring, 3), _mm512_slli_epi16(band, 3),
                                                  _mm512_set1_epi8(0x40), 0xE4);  // c ? a : b
        index = _mm512_ternarylogic_epi32(index, ring, _mm512_set1_epi8(0x78), 0xE4);
        __mmask64 second_pair = _mm512_test_epi8_mask(ring, _mm512_set1_epi8(2 * tile_rings));
        const uint8_t* tiles = ring_tiles + places.tiles[b];
        __m512i picked[bands];
        for (int j = 0; j < bands; ++j, tiles += band_bytes) {
            picked[j] =
                _mm512_permutex2var_epi8(_mm512_loadu_si512(tiles), index, _mm512_loadu_si512(tiles + tile_bytes));
            if constexpr (rings == 4) {
                __m512i deep_pair = _mm512_permutex2var_epi8(_mm512_loadu_si512(tiles + 2 * tile_bytes), index,
                                                             _mm512_loadu_si512(tiles + 3 * tile_bytes));
                picked[j] = _mm512_mask_blend_epi8(second_pair, picked[j], deep_pair);
            }
        }
        __mmask64 odd_band = _mm512_test_epi8_mask(band, _mm512_set1_epi8(tile_directions));
        __m512i counts = _mm512_mask_blend_epi8(odd_band, picked[0], picked[1]);
        if constexpr (bands == 4) {
            __mmask64 far_bands = _mm512_test_epi8_mask(band, _mm512_set1_epi8(2 * tile_directions));
            counts = _mm512_mask_blend_epi8(far_bands, counts, _mm512_mask_blend_epi8(odd_band, picked[2], picked[3]));
        }
        store_block(pixels + places.pixels[b], pitch,
                    colours_of(p, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(counts))));
    }
}

// One load per sample, the offsets worked out in registers.
__attribute__((target("avx512bw"))) void scattered_blocks(int from, int to, const PaletteRegisters& p, uint16_t* pixels,
                                                          int pitch, int16_t depth_offset, int16_t angle_offset) {
    const __m512i within_a = _mm512_set1_epi16(tile_directions - 1), within_d = _mm512_set1_epi16(tile_rings - 1);
    for (int b = from; b < to; ++b) {
        BlockSamples s = block_samples(b, depth_offset, angle_offset);
        // The tile's number (band · band_tiles + ring tile) and the place in it.
        __m512i tile = _mm512_add_epi16(_mm512_slli_epi16(_mm512_srli_epi16(s.a, 3), 9), _mm512_srli_epi16(s.d, 3));
        __m512i place =
            _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(s.a, within_a), 3), _mm512_and_si512(s.d, within_d));
        static_assert(ring_samples / tile_directions * band_tiles == 1 << 16, "tile numbers fill 16 bits");
        alignas(64) uint32_t offsets[block_pixels];
        for (int half = 0; half < 2; ++half) {
            __m512i t = _mm512_cvtepu16_epi32(half ? _mm512_extracti64x4_epi64(tile, 1) : _mm512_castsi512_si256(tile));
            __m512i q =
                _mm512_cvtepu16_epi32(half ? _mm512_extracti64x4_epi64(place, 1) : _mm512_castsi512_si256(place));
            _mm512_store_si512(offsets + half * 16, _mm512_or_si512(_mm512_slli_epi32(t, 6), q));
        }
        alignas(32) uint8_t counts[block_pixels];
        read_samples(offsets, counts);
        __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i*>(counts));
        store_block(pixels + plan.top[b] * pitch + plan.left[b], pitch, colours_of(p, _mm512_cvtepu8_epi16(c)));
    }
}

__attribute__((target("avx512bw,avx512vbmi"))) void avx512_blocks(uint16_t* pixels, int pitch, const uint16_t* palette,
                                                                  int16_t depth_offset, int16_t angle_offset) {
    PaletteRegisters p;
    for (int i = 0; i < 8; ++i) p.part[i] = _mm512_loadu_si512(palette + i * chunk);
    // Below zero the depth offset wraps some rings round 16 bits and not
    // others, and a block's samples no longer lie together.
    if (depth_offset < 0) {
        scattered_blocks(0, block_count, p, pixels, pitch, depth_offset, angle_offset);
        return;
    }
    static BoxPlaces places;
    place_boxes(plan.kind_end[box_4x4], pitch, depth_offset, angle_offset, places);
    boxes<2, 2>(0, plan.kind_end[box_2x2], p, places, pixels, pitch);
    boxes<4, 2>(plan.kind_end[box_2x2], plan.kind_end[box_4x2], p, places, pixels, pitch);
    boxes<4, 4>(plan.kind_end[box_4x2], plan.kind_end[box_4x4], p, places, pixels, pitch);
    scattered_blocks(plan.kind_end[box_4x4], block_count, p, pixels, pitch, depth_offset, angle_offset);
}
#endif

platform::ProcessorVersions<RenderFractal>& versions() {
    using platform::Extensions;
    // clang-format off
    static platform::ProcessorVersions<RenderFractal> versions{
#if MORVANE_X86_VERSIONS
        {__builtin_cpu_supports("avx512vbmi"), Extensions::avx512, "avx512vbmi", avx512_blocks},
        {__builtin_cpu_supports("avx512bw"),   Extensions::avx512, "avx512bw",   avx512_strips},
        {__builtin_cpu_supports("avx2"),       Extensions::avx2,   "avx2",       avx2_strips},
#endif
        {1,                                    Extensions::plain,  "strips",     plain_strips},
        {1,                                    Extensions::plain,  "plain",      plain},
    };
    // clang-format on
    return versions;
}

}  // namespace

namespace {

// The directions of a block, as numbers that do not wrap inside it: a block
// across the seam at angle 0 counts its small directions a turn on.
struct Spread {
    int first, size;
};
Spread spread_of_angles(const uint16_t* angles) {
    auto [low, high] = std::minmax_element(angles, angles + block_pixels);
    Spread plain{*low, *high - *low};
    int turned_low = ring_samples, turned_high = 0;
    for (int i = 0; i < block_pixels; ++i) {
        int turned = angles[i] < ring_samples / 2 ? angles[i] + ring_samples : angles[i];
        turned_low = std::min(turned_low, turned), turned_high = std::max(turned_high, turned);
    }
    Spread turned{turned_low % ring_samples, turned_high - turned_low};
    return turned.size < plain.size ? turned : plain;
}

}  // namespace

void plan_look_up() {
    struct Planned {
        BlockKind kind;
        int left, top;
    };
    std::vector<Planned> blocks;
    uint16_t angles[block_pixels], depths[block_pixels];
    auto gather = [&](int left, int top) {
        for (int i = 0; i < block_pixels; ++i) {
            int at = (top + i / block_width) * frame_width + left + i % block_width;
            angles[i] = angle_table[at];
            depths[i] = depth_table[at];
        }
    };
    for (int br = 0; br < block_row_count; ++br)
        for (int bc = 0; bc < block_column_count; ++bc) {
            int left = std::min(bc * block_width, frame_width - block_width), top = br * block_height;
            gather(left, top);
            auto [low, high] = std::minmax_element(depths, depths + block_pixels);
            blocks.push_back({kind_of(spread_of_angles(angles).size, *high - *low), left, top});
        }
    std::stable_sort(blocks.begin(), blocks.end(), [](const Planned& x, const Planned& y) { return x.kind < y.kind; });
    for (int b = 0; b < block_count; ++b) {
        gather(blocks[b].left, blocks[b].top);
        std::copy_n(angles, block_pixels, plan.angles[b]);
        std::copy_n(depths, block_pixels, plan.depths[b]);
        plan.first_angle[b] = static_cast<uint16_t>(spread_of_angles(angles).first);
        plan.first_depth[b] = *std::min_element(depths, depths + block_pixels);
        for (int i = 0; i < block_pixels; ++i) {
            // Kept only where they fit, in the blocks in boxes.
            plan.angle_steps[b][i] = static_cast<uint8_t>((angles[i] - plan.first_angle[b]) & (ring_samples - 1));
            plan.depth_steps[b][i] = static_cast<uint8_t>(depths[i] - plan.first_depth[b]);
        }
        plan.left[b] = static_cast<uint16_t>(blocks[b].left);
        plan.top[b] = static_cast<uint16_t>(blocks[b].top);
    }
    for (int k = 0; k < block_kinds; ++k)
        plan.kind_end[k] = static_cast<int>(
            std::count_if(blocks.begin(), blocks.end(), [k](const Planned& x) { return x.kind <= k; }));
}

const std::vector<RenderVersion>& render_versions() { return versions().all(); }
const RenderVersion& render_version() { return versions().in_use(); }
void use_render_version(const RenderVersion& version) { versions().use(version); }

#include "standin/keyed_blend.h"

#include <algorithm>
#include <cstring>

#if MORVANE_X86_VERSIONS
#include <immintrin.h>
#endif

namespace platform {

namespace {

// Eight pixels in the 128-bit vectors every processor has, sixteen in
// AVX2's. Vectors wider than the processor's are taken apart into single
// pixels by the compiler, so the plain version keeps to 128 bits.
using Pixels8 = uint16_t __attribute__((vector_size(16)));
using Pixels16 = uint16_t __attribute__((vector_size(32)));

// A vector of pixels at a time, blended with the target in registers.
// (Wider registers alone gained nothing, as the rows of a letter lie far
// apart and each waits on memory; what pays is not reading the target at
// all, which takes masked stores.) A row whose width is no multiple of the
// vector's ends with a vector that overlaps the ones before; it is blended
// from the target as it was, before any store, so the load never waits on a
// store.
template <class Pixels>
inline __attribute__((always_inline)) void blend_pixels(uint16_t* to, int to_pitch, const uint16_t* from,
                                                        int from_pitch, int width, int height, uint16_t key) {
    constexpr int lanes = sizeof(Pixels) / sizeof(uint16_t);
    if (width < lanes) {
        for (int r = 0; r < height; ++r, to += to_pitch, from += from_pitch)
            for (int i = 0; i < width; ++i)
                if (from[i] != key) to[i] = from[i];
        return;
    }
    int tail = width - lanes;
    for (int r = 0; r < height; ++r, to += to_pitch, from += from_pitch) {
        auto blend = [&](int i, Pixels& out) {
            Pixels s, d;
            std::memcpy(&s, from + i, sizeof s);
            std::memcpy(&d, to + i, sizeof d);
            out = s == key ? d : s;
        };
        Pixels last, out;
        blend(tail, last);
        for (int i = 0; i < tail; i += lanes) {
            blend(i, out);
            std::memcpy(to + i, &out, sizeof out);
        }
        std::memcpy(to + tail, &last, sizeof last);
    }
}

#if MORVANE_X86_VERSIONS
__attribute__((target("avx2"))) void blend_avx2(uint16_t* to, int to_pitch, const uint16_t* from, int from_pitch,
                                                int width, int height, uint16_t key) {
    blend_pixels<Pixels16>(to, to_pitch, from, from_pitch, width, height, key);
}

// Stripes of 32 pixels under masks: the load stops at the rectangle's edge
// and the store writes only the pixels that are not the key, so the target
// is never read. A letter is one stripe.
__attribute__((target("avx512bw"))) void blend_avx512(uint16_t* to, int to_pitch, const uint16_t* from, int from_pitch,
                                                      int width, int height, uint16_t key) {
    constexpr int stripe = 32;
    const __m512i keys = _mm512_set1_epi16(static_cast<short>(key));
    for (int i = 0; i < width; i += stripe) {
        int n = std::min(stripe, width - i);
        __mmask32 inside = n == stripe ? ~__mmask32{0} : (__mmask32{1} << n) - 1;
        uint16_t* out = to + i;
        const uint16_t* in = from + i;
        for (int r = 0; r < height; ++r, out += to_pitch, in += from_pitch) {
            __m512i pixels = _mm512_maskz_loadu_epi16(inside, in);
            _mm512_mask_storeu_epi16(out, _mm512_mask_cmpneq_epi16_mask(inside, pixels, keys), pixels);
        }
    }
}

#endif

void blend_plain(uint16_t* to, int to_pitch, const uint16_t* from, int from_pitch, int width, int height,
                 uint16_t key) {
    blend_pixels<Pixels8>(to, to_pitch, from, from_pitch, width, height, key);
}

// (Chosen by the processor at run time: a choice made by the loader would not
// run under ThreadSanitizer.)

ProcessorVersions<KeyedBlend>& versions() {
    // clang-format off
    static ProcessorVersions<KeyedBlend> versions{
#if MORVANE_X86_VERSIONS
        {__builtin_cpu_supports("avx512bw"), Extensions::avx512, "avx512bw", blend_avx512},
        {__builtin_cpu_supports("avx2"),     Extensions::avx2,   "avx2",     blend_avx2},
#endif
        {1,                                  Extensions::plain,  "plain",    blend_plain},
    };
    // clang-format on
    return versions;
}

}  // namespace

const std::vector<KeyedBlendVersion>& keyed_blend_versions() { return versions().all(); }
const KeyedBlendVersion& keyed_blend_version() { return versions().in_use(); }
void use_keyed_blend_version(const KeyedBlendVersion& version) { versions().use(version); }

}  // namespace platform

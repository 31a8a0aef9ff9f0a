#include "standin/keyed_blend.h"

#include <cstring>

namespace platform {

namespace {

using Pixels16 = uint16_t __attribute__((vector_size(32)));

// Sixteen pixels at a time; wider registers gain nothing, as the rows of a
// letter lie far apart and each waits on memory. A row whose width is no
// multiple of sixteen ends with sixteen pixels that overlap the ones before;
// they are blended from the target as it was, before any store, so the load
// never waits on a store.
inline __attribute__((always_inline)) void blend_pixels(uint16_t* to, int to_pitch, const uint16_t* from,
                                                        int from_pitch, int width, int height, uint16_t key) {
    if (width < 16) {
        for (int r = 0; r < height; ++r, to += to_pitch, from += from_pitch)
            for (int i = 0; i < width; ++i)
                if (from[i] != key) to[i] = from[i];
        return;
    }
    int tail = width - 16;
    for (int r = 0; r < height; ++r, to += to_pitch, from += from_pitch) {
        auto blend = [&](int i, Pixels16& out) {
            Pixels16 s, d;
            std::memcpy(&s, from + i, sizeof s);
            std::memcpy(&d, to + i, sizeof d);
            out = s == key ? d : s;
        };
        Pixels16 last, out;
        blend(tail, last);
        for (int i = 0; i < tail; i += 16) {
            blend(i, out);
            std::memcpy(to + i, &out, sizeof out);
        }
        std::memcpy(to + tail, &last, sizeof last);
    }
}

__attribute__((target("avx2"))) void blend_avx2(uint16_t* to, int to_pitch, const uint16_t* from, int from_pitch,
                                                int width, int height, uint16_t key) {
    blend_pixels(to, to_pitch, from, from_pitch, width, height, key);
}

void blend_plain(uint16_t* to, int to_pitch, const uint16_t* from, int from_pitch, int width, int height,
                 uint16_t key) {
    blend_pixels(to, to_pitch, from, from_pitch, width, height, key);
}

// (Chosen by the processor at run time: a choice made by the loader would not
// run under ThreadSanitizer.)
ProcessorVersions<KeyedBlend>& versions() {
    static ProcessorVersions<KeyedBlend> versions{{__builtin_cpu_supports("avx2"), "avx2", blend_avx2},
                                                  {1, "plain", blend_plain}};
    return versions;
}

}  // namespace

const std::vector<KeyedBlendVersion>& keyed_blend_versions() { return versions().all(); }
const KeyedBlendVersion& keyed_blend_version() { return versions().in_use(); }
void use_keyed_blend_version(const KeyedBlendVersion& version) { versions().use(version); }

}  // namespace platform

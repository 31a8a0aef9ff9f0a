#include "standin/stretch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if MORVANE_X86_VERSIONS
#include <immintrin.h>
#endif

namespace platform {

void StretchColumns::prepare(int source_width, int width) {
    if (source_width == source_width_ && width == width_) return;
    source_width_ = source_width;
    width_ = width;
    columns_.resize(width);
    for (int x = 0; x < width; ++x) columns_[x] = static_cast<int32_t>(int64_t{x} * source_width / width);

    // A run's window holds its sources when they lie within it; it is read
    // whole, so it lies inside the source row, and at the row's end it
    // starts before the run's first source.
    auto windows = [&](int run, int window, std::vector<int32_t>& first, auto&& place) {
        int runs = width / run;
        first.assign(runs, no_window);
        if (window > source_width) return;
        for (int r = 0; r < runs; ++r) {
            int x = r * run, start = std::min(columns_[x], source_width - window);
            if (columns_[x + run - 1] - start >= window) continue;
            first[r] = start;
            for (int i = 0; i < run; ++i) place(r, i, columns_[x + i] - start);
        }
    };
    long_places_.assign(static_cast<size_t>(width / long_run) * long_run, 0);
    windows(long_run, long_run, long_first_,
            [&](int r, int i, int p) { long_places_[r * long_run + i] = uint16_t(p); });
    short_places_.assign(static_cast<size_t>(width / short_run) * short_run * 2, 0);
    windows(short_run, short_window, short_first_, [&](int r, int i, int p) {
        short_places_[(r * short_run + i) * 2] = uint8_t(p * 2);
        short_places_[(r * short_run + i) * 2 + 1] = uint8_t(p * 2 + 1);
    });
}

namespace {

void plain_columns(const StretchColumns& plan, const uint16_t* in, uint16_t* out, int from, int to) {
    const int32_t* columns = plan.columns();
    for (int x = from; x < to; ++x) out[x] = in[columns[x]];
}

// Columns from..to of the first row pixel by pixel, copied into the repeats.
void plain_run(const StretchColumns& plan, const uint16_t* in, uint16_t* const* out, int count, int from, int to) {
    plain_columns(plan, in, out[0], from, to);
    for (int i = 1; i < count; ++i) std::memcpy(out[i] + from, out[0] + from, (to - from) * sizeof(uint16_t));
}

void plain_row(const StretchColumns& plan, const uint16_t* in, uint16_t* const* out, int count) {
    plain_run(plan, in, out, count, 0, plan.width());
}

#if MORVANE_X86_VERSIONS
// Each run's window in both halves of the register, its 16 pixels picked by
// one byte shuffle; the repeats are stored from the same register, so no row
// is read back. The columns after the last whole run go pixel by pixel.
__attribute__((target("avx2"))) void avx2_row(const StretchColumns& plan, const uint16_t* in, uint16_t* const* out,
                                              int count) {
    constexpr int run = StretchColumns::short_run;
    const int32_t* first = plan.short_first();
    const auto* places = reinterpret_cast<const __m256i*>(plan.short_places());
    int width = plan.width(), runs = width / run;
    for (int r = 0; r < runs; ++r) {
        int x = r * run;
        if (first[r] == StretchColumns::no_window) {
            plain_run(plan, in, out, count, x, x + run);
            continue;
        }
        __m256i window = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + first[r])));
        __m256i pixels = _mm256_shuffle_epi8(window, _mm256_loadu_si256(places + r));
        for (int i = 0; i < count; ++i) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[i] + x), pixels);
    }
    plain_run(plan, in, out, count, runs * run, width);
}

// The same with a window of 32 pixels and a word permute.
__attribute__((target("avx512bw"))) void avx512_row(const StretchColumns& plan, const uint16_t* in,
                                                    uint16_t* const* out, int count) {
    constexpr int run = StretchColumns::long_run;
    const int32_t* first = plan.long_first();
    const auto* places = reinterpret_cast<const __m512i*>(plan.long_places());
    int width = plan.width(), runs = width / run;
    for (int r = 0; r < runs; ++r) {
        int x = r * run;
        if (first[r] == StretchColumns::no_window) {
            plain_run(plan, in, out, count, x, x + run);
            continue;
        }
        __m512i pixels = _mm512_permutexvar_epi16(_mm512_loadu_si512(places + r), _mm512_loadu_si512(in + first[r]));
        for (int i = 0; i < count; ++i) _mm512_storeu_si512(out[i] + x, pixels);
    }
    plain_run(plan, in, out, count, runs * run, width);
}
#endif

ProcessorVersions<StretchRow>& versions() {
    // clang-format off
    static ProcessorVersions<StretchRow> versions{
#if MORVANE_X86_VERSIONS
        {__builtin_cpu_supports("avx512bw"), Extensions::avx512, "avx512bw", avx512_row},
        {__builtin_cpu_supports("avx2"),     Extensions::avx2,   "avx2",     avx2_row},
#endif
        {1,                                  Extensions::plain,  "plain",    plain_row},
    };
    // clang-format on
    return versions;
}

}  // namespace

const std::vector<StretchVersion>& stretch_versions() { return versions().all(); }
const StretchVersion& stretch_version() { return versions().in_use(); }
void use_stretch_version(const StretchVersion& version) { versions().use(version); }

void stretch_pixels(const uint16_t* source, int source_pitch, int source_width, int source_height, uint16_t* target,
                    int target_pitch, int width, int height, StretchColumns& plan) {
    plan.prepare(source_width, width);
    StretchRow row = stretch_version().run;
    // Destination rows that show the same source row are written together.
    // The source row y · sh / h is stepped along without dividing: sy is the
    // quotient and `rest` the remainder.
    constexpr int most_rows = 8;
    uint16_t* rows[most_rows];
    int sy = 0, rest = 0, count = 0;
    for (int y = 0; y < height; ++y) {
        rows[count++] = target + static_cast<ptrdiff_t>(y) * target_pitch;
        int next = sy;
        for (rest += source_height; rest >= height; rest -= height) ++next;
        if (next != sy || count == most_rows || y + 1 == height) {
            row(plan, source + static_cast<ptrdiff_t>(sy) * source_pitch, rows, count);
            count = 0;
            sy = next;
        }
    }
}

}  // namespace platform

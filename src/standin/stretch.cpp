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

    // A run's window holds its sources when they lie within `run` columns of
    // the first; a short window is read whole, so it must also end inside
    // the source row.
    auto windows = [&](int run, bool read_whole, std::vector<int32_t>& first, auto&& place) {
        int runs = (width + run - 1) / run;
        first.assign(runs, no_window);
        for (int r = 0; r < runs; ++r) {
            int x = r * run, n = std::min(run, width - x);
            int start = columns_[x], span = columns_[x + n - 1] - start + 1;
            if (span > run || (read_whole && (n < run || start + run > source_width))) continue;
            first[r] = start;
            for (int i = 0; i < n; ++i) place(r, i, columns_[x + i] - start);
        }
    };
    long_places_.assign(static_cast<size_t>((width + long_run - 1) / long_run) * long_run, 0);
    windows(long_run, false, long_first_, [&](int r, int i, int p) { long_places_[r * long_run + i] = uint16_t(p); });
    short_places_.assign(static_cast<size_t>((width + short_run - 1) / short_run) * short_run * 2, 0);
    windows(short_run, true, short_first_, [&](int r, int i, int p) {
        short_places_[(r * short_run + i) * 2] = uint8_t(p * 2);
        short_places_[(r * short_run + i) * 2 + 1] = uint8_t(p * 2 + 1);
    });
}

namespace {

void plain_columns(const StretchColumns& plan, const uint16_t* in, uint16_t* out, int from, int to) {
    const int32_t* columns = plan.columns();
    for (int x = from; x < to; ++x) out[x] = in[columns[x]];
}

// The first row pixel by pixel, the repeats copied whole.
void plain_row(const StretchColumns& plan, const uint16_t* in, uint16_t* const* out, int count) {
    plain_columns(plan, in, out[0], 0, plan.width());
    for (int i = 1; i < count; ++i) std::memcpy(out[i], out[0], plan.width() * sizeof(uint16_t));
}

#if MORVANE_X86_VERSIONS
__attribute__((target("avx2"))) __m128i short_window(const StretchColumns& plan, const uint16_t* in, int r) {
    constexpr int run = StretchColumns::short_run;
    __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + plan.short_first()[r]));
    return _mm_shuffle_epi8(pixels,
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(plan.short_places() + r * run * 2)));
}

// The repeats are stored from the same register, so no row is read back.
__attribute__((target("avx2"))) void avx2_row(const StretchColumns& plan, const uint16_t* in, uint16_t* const* out,
                                              int count) {
    constexpr int run = StretchColumns::short_run;
    const int32_t* first = plan.short_first();
    int width = plan.width(), runs = width / run;
    int r = 0;
    for (; r + 1 < runs; r += 2) {
        if (first[r] == StretchColumns::no_window || first[r + 1] == StretchColumns::no_window) break;
        __m256i pixels = _mm256_set_m128i(short_window(plan, in, r + 1), short_window(plan, in, r));
        for (int i = 0; i < count; ++i) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[i] + r * run), pixels);
    }
    for (; r < runs; ++r) {
        if (first[r] == StretchColumns::no_window) {
            plain_columns(plan, in, out[0], r * run, r * run + run);
            for (int i = 1; i < count; ++i) std::memcpy(out[i] + r * run, out[0] + r * run, run * sizeof(uint16_t));
            continue;
        }
        __m128i pixels = short_window(plan, in, r);
        for (int i = 0; i < count; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(out[i] + r * run), pixels);
    }
    plain_columns(plan, in, out[0], runs * run, width);
    for (int i = 1; i < count; ++i)
        std::memcpy(out[i] + runs * run, out[0] + runs * run, (width - runs * run) * sizeof(uint16_t));
}

// The window is read under a mask of exactly the columns it needs, so it
// never reaches past the source.
__attribute__((target("avx512bw"))) void avx512_row(const StretchColumns& plan, const uint16_t* in,
                                                    uint16_t* const* out, int count) {
    constexpr int run = StretchColumns::long_run;
    const int32_t* first = plan.long_first();
    const int32_t* columns = plan.columns();
    const uint16_t* places = plan.long_places();
    int width = plan.width();
    for (int r = 0, x = 0; x < width; ++r, x += run) {
        int n = std::min(run, width - x);
        __mmask32 store = n == run ? ~__mmask32{0} : (__mmask32{1} << n) - 1;
        __m512i pixels;
        if (first[r] == StretchColumns::no_window) {
            alignas(64) uint16_t gathered[run] = {};
            for (int i = 0; i < n; ++i) gathered[i] = in[columns[x + i]];
            pixels = _mm512_load_si512(gathered);
        } else {
            int span = columns[x + n - 1] - first[r] + 1;
            __mmask32 needed = span == run ? ~__mmask32{0} : (__mmask32{1} << span) - 1;
            __m512i window = _mm512_maskz_loadu_epi16(needed, in + first[r]);
            pixels = _mm512_permutexvar_epi16(_mm512_loadu_si512(places + r * run), window);
        }
        for (int i = 0; i < count; ++i) _mm512_mask_storeu_epi16(out[i] + x, store, pixels);
    }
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

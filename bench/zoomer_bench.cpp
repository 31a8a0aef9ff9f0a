// One whole zoomer frame in the virtual-time backend and its parts (look-ups,
// stretch, overlay, counter, letters) against a plain copy of one 640×480 16-bit
// frame. The frame as first written, with the plain look-up and a stretch
// that works out every pixel's column on each call, runs beside it so that
// both are measured on the same machine in the same run. On a shared
// machine, run with --benchmark_repetitions=15
// --benchmark_enable_random_interleaving=true and compare medians.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_display.h"
#include "bench_scenes.h"
#include "display/display.h"
#include "letters/letter_display.h"
#include "backends/virtual_time/virtual_time.h"
#include "standin/stretch.h"
#include "shell/shell.h"
#include "zoomer/frame.h"
#include "zoomer/navigation.h"
#include "zoomer/precalc.h"
#include "zoomer/render.h"
#include "zoomer/view.h"
#include "zoomer/visuals.h"

namespace {

using bench::busy_letters;
using bench::no_letters;
using bench::open_zoomer;

// The stretch as first written: each call works out every column and reads
// every pixel of the rows it does not repeat.
void first_stretch(const LockedSurface& from, const LockedSurface& to) {
    std::vector<int> columns(screen_width);
    for (int x = 0; x < screen_width; ++x) columns[x] = x * frame_width / screen_width;
    int previous = -1;
    for (int y = 0; y < screen_height; ++y) {
        int sy = y * frame_height / screen_height;
        if (sy == previous) {
            std::memcpy(to.row(y), to.row(y - 1), screen_width * 2);
            continue;
        }
        for (int x = 0; x < screen_width; ++x) to.row(y)[x] = from.row(sy)[columns[x]];
        previous = sy;
    }
}

// The frame's steps with the plain look-up and the first stretch.
void first_frame() {
    look_at_display();
    LockedSurface fractal, screen;
    lock_surface(frakscr, "frak lock", fractal);
    const uint16_t* palette = palette_table + palette_index * palette_size;
    palette_index = (palette_index + 1) % cycled_palettes;
    render_versions().back().run(fractal.pixels, fractal.pitch, palette, depth_offset, angle_offset);
    lock_surface(back_surface, "back lock", screen);
    first_stretch(fractal, screen);
    back_surface->Unlock(nullptr);
    frakscr->Unlock(nullptr);
    back_surface->BltFast(0, 0, himem, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
    draw_zoom_counter(back_surface, magnification);
    front_surface->Flip(nullptr, DDFLIP_WAIT);
}

void whole_frame(benchmark::State& state) {
    open_zoomer();
    for (auto _ : state)
        if (zoomer_frame()) state.SkipWithError("frame failed");
}
BENCHMARK(whole_frame)->Unit(benchmark::kMicrosecond);

void whole_frame_with_letters(benchmark::State& state) {
    open_zoomer();
    busy_letters();
    for (auto _ : state)
        if (zoomer_frame()) state.SkipWithError("frame failed");
    no_letters();
}
BENCHMARK(whole_frame_with_letters)->Unit(benchmark::kMicrosecond);

void whole_frame_as_first_written(benchmark::State& state) {
    open_zoomer();
    for (auto _ : state) first_frame();
}
BENCHMARK(whole_frame_as_first_written)->Unit(benchmark::kMicrosecond);

// Each version of the look-up into the locked frakscr; the last is the plain
// definition.
void look_up(benchmark::State& state) {
    open_zoomer();
    const RenderVersion& version = render_versions()[state.range(0)];
    state.SetLabel(version.name);
    LockedSurface fractal;
    lock_surface(frakscr, "frak lock", fractal);
    for (auto _ : state) {
        version.run(fractal.pixels, fractal.pitch, palette_table, depth_offset, angle_offset);
        benchmark::ClobberMemory();
    }
    frakscr->Unlock(nullptr);
}
BENCHMARK(look_up)->DenseRange(0, int(render_versions().size()) - 1)->Unit(benchmark::kMicrosecond);

// Each version of the stretching Blt, and last the stretch as first written.
void stretch(benchmark::State& state) {
    open_zoomer();
    RECT screen{0, 0, 640, 480}, fractal{0, 0, 300, 240};
    const auto& versions = platform::stretch_versions();
    size_t which = state.range(0);
    if (which == versions.size()) {
        state.SetLabel("first written");
        LockedSurface from, to;
        lock_surface(frakscr, "frak lock", from);
        lock_surface(back_surface, "back lock", to);
        for (auto _ : state) first_stretch(from, to);
        back_surface->Unlock(nullptr);
        frakscr->Unlock(nullptr);
        return;
    }
    state.SetLabel(versions[which].name);
    platform::use_stretch_version(versions[which]);
    for (auto _ : state) back_surface->Blt(&screen, frakscr, &fractal, DDBLT_WAIT, nullptr);
    platform::use_stretch_version(versions.front());
}
BENCHMARK(stretch)->DenseRange(0, int(platform::stretch_versions().size()))->Unit(benchmark::kMicrosecond);

void overlay(benchmark::State& state) {
    open_zoomer();
    for (auto _ : state) back_surface->BltFast(0, 0, himem, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
}
BENCHMARK(overlay)->Unit(benchmark::kMicrosecond);

void counter(benchmark::State& state) {
    open_zoomer();
    for (auto _ : state) draw_zoom_counter(back_surface, 123456789);
}
BENCHMARK(counter)->Unit(benchmark::kMicrosecond);

void letters(benchmark::State& state) {
    open_zoomer();
    busy_letters();
    for (auto _ : state) letter_display.draw(back_surface);
    no_letters();
}
BENCHMARK(letters)->Unit(benchmark::kMicrosecond);

// The same letters with their glyphs cut to the first 1, 8, 16 or all 31
// rows: what a letter costs whatever its size (its place, the call and
// BltFast's checks) and what each row adds (the copy).
void letter_rows(benchmark::State& state) {
    open_zoomer();
    busy_letters();
    for (LetterSlot& s : letter_display.slots)
        if (s.used) s.glyph.bottom = s.glyph.top + state.range(0);
    for (auto _ : state) letter_display.draw(back_surface);
    no_letters();
}
BENCHMARK(letter_rows)->ArgName("rows")->Arg(1)->Arg(8)->Arg(16)->Arg(31)->Unit(benchmark::kMicrosecond);

}  // namespace

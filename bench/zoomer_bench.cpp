// One whole zoomer frame in the headless backend (look-ups, stretch, overlay,
// counter, flip) against a plain copy of one 640×480 16-bit frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "display/display.h"
#include "letters/letter_display.h"
#include "platform/headless.h"
#include "shell/shell.h"
#include "zoomer/frame.h"
#include "zoomer/navigation.h"
#include "zoomer/precalc.h"
#include "zoomer/view.h"
#include "zoomer/visuals.h"

namespace {

void open_zoomer() {
    static bool ready = false;
    if (ready) return;
    restart_precalc();
    while (!precalc_step(precalc_state)) {
    }
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.lpszClassName = "bench";
    RegisterClassA(&window_class);
    main_window = CreateWindowExA(0, "bench", "bench", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    if (InitDirectDraw(main_window) || visual_load()) std::abort();
    ready = true;
}

// A view deep in and turned, as the zoomer shows it most of the time.
void deep_view() {
    view_depth = 1800;
    view_angle = 300;
    navigation_step();
}

void no_letters() {
    for (LetterSlot& s : letter_display.slots) s.used = 0;
}

// A full page of 68 letters at rest and 68 falling in or out across the
// screen; without ticks the frames keep drawing them where they are.
void busy_letters() {
    no_letters();
    const char alphabet[] = "ABCDEFGHIJKLMNOPRSTUVWXYZ(/)?!.2";
    for (int i = 0; i < 2 * page_positions; ++i) {
        LetterSlot& s = letter_display.slots[i];
        s.used = 1;
        s.ch = static_cast<uint8_t>(alphabet[i % (sizeof alphabet - 1)]);
        set_glyph(s.glyph, s.ch);
        s.row = i % page_positions / page_columns;
        s.column = i % page_columns;
        s.delay = 0;
        s.state = i < page_positions ? rest : i % 2 ? fall_in : fall_out;
        s.elapsed = 40 + i % 160;
    }
}

void whole_frame(benchmark::State& state) {
    open_zoomer();
    deep_view();
    no_letters();
    for (auto _ : state) {
        if (zoomer_frame()) state.SkipWithError("frame failed");
    }
}
BENCHMARK(whole_frame)->Unit(benchmark::kMicrosecond);

void whole_frame_with_letters(benchmark::State& state) {
    open_zoomer();
    deep_view();
    busy_letters();
    for (auto _ : state) {
        if (zoomer_frame()) state.SkipWithError("frame failed");
    }
    no_letters();
}
BENCHMARK(whole_frame_with_letters)->Unit(benchmark::kMicrosecond);

void plain_frame_copy(benchmark::State& state) {
    std::vector<uint16_t> from(640 * 480, 0x1234), to(640 * 480);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(plain_frame_copy)->Unit(benchmark::kMicrosecond);

// The display device's share of a frame, one call at a time.
void device_work(benchmark::State& state) {
    open_zoomer();
    RECT screen{0, 0, 640, 480}, fractal{0, 0, 300, 240};
    busy_letters();
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: back_surface->Blt(&screen, frakscr, &fractal, DDBLT_WAIT, nullptr); break;
            case 1: back_surface->BltFast(0, 0, himem, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT); break;
            case 2: draw_zoom_counter(back_surface, 123456789); break;
            case 3: letter_display.draw(back_surface); break;
        }
    }
    no_letters();
}
BENCHMARK(device_work)->ArgName("stretch_overlay_counter_letters")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

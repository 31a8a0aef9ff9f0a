// The scenes as the benchmarks measure them, on the display that
// bench_display.h opens: the zoomer at a view it shows most of the time,
// with or without a busy page of letters, and the title scene's fire and
// colours after they have settled.
#pragma once

#include <cstdlib>
#include <memory>

#include "bench_display.h"
#include "letters/letter_display.h"
#include "scenes/title.h"
#include "zoomer/navigation.h"
#include "zoomer/precalc.h"
#include "zoomer/view.h"
#include "zoomer/visuals.h"

namespace bench {

inline void no_letters() {
    for (LetterSlot& s : letter_display.slots) s.used = 0;
}

// A full page of 68 letters at rest and 68 falling in or out across the
// screen; without ticks the frames keep drawing them where they are.
inline void busy_letters() {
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
        s.state = i < page_positions ? LetterState::rest : i % 2 ? LetterState::fall_in : LetterState::fall_out;
        s.elapsed = 40 + i % 160;
    }
}

// The fractal sampled, the display open and the zoomer's surfaces made, once.
inline void open_zoomer() {
    static bool ready = false;
    if (ready) return;
    restart_precalc();
    while (!precalc_step(precalc_state)) {
    }
    open_display();
    if (visual_load()) std::abort();
    // A view deep in and turned, as the zoomer shows it most of the time.
    view_depth = 1800;
    view_angle = 300;
    navigation_step();
    no_letters();
    ready = true;
}

// The title's surfaces on the display, and its working storage, once.
inline TitleScene& title() {
    static std::unique_ptr<TitleScene> scene;
    if (scene) return *scene;
    open_display();
    if (set_up_title()) std::abort();
    std::srand(1);
    scene = std::make_unique<TitleScene>();
    return *scene;
}

// A fire that burns, and colours that have settled, as the scene shows them.
inline TitleScene& burning(TitlePhase phase) {
    TitleScene& scene = title();
    scene.title_phase = phase;
    for (int i = 0; i < 40; ++i) fire_step(scene, phase);
    return scene;
}

inline TitleScene& coloured() {
    TitleScene& scene = title();
    scene.title_phase = colour_phase;
    for (int i = 0; i < 100; ++i) colour_step(scene);
    return scene;
}

}  // namespace bench

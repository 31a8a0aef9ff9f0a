// The title scene's surfaces, its frame and its loop.
#include "scenes/title.h"

#include <cstring>
#include <memory>

#include "display/display.h"
#include "display/errors.h"
#include "display/pictures.h"
#include "music/music.h"
#include "base/show.h"
#include "base/stopwatch.h"

LPDIRECTDRAWSURFACE dreh = nullptr;
LPDIRECTDRAWSURFACE logo = nullptr;

namespace {

constexpr int logo_picture = 148;
constexpr int32_t fire_step_ms = 50;
constexpr int32_t sparks_after_ms = 12000;
constexpr int colours_after_order = 5;
constexpr int title_ends_after_order = 9;

// A pixel's cell is its index into the layer's bytes. Four pixels at a time:
// their cells in one load, their colours in one store.
void draw_fire(const TitleScene& scene, const LockedSurface& out) {
    constexpr int packed = 4;
    static_assert(dreh_width % packed == 0);
    const auto* fire = reinterpret_cast<const uint8_t*>(scene.fire_layer);
    for (int y = 0; y < dreh_height; ++y) {
        uint16_t* row = out.row(y);
        const uint16_t* cells = scene.tunnel_cell[y];
        for (int x = 0; x < dreh_width; x += packed) {
            uint64_t four, colours = 0;
            std::memcpy(&four, cells + x, sizeof four);
            for (int i = 0; i < packed; ++i)
                colours |= uint64_t{scene.fire_palette[fire[(four >> (16 * i)) & 0xFFFF]]} << (16 * i);
            std::memcpy(row + x, &colours, sizeof colours);
        }
    }
}

// Fewer cells than pixels: each cell's colour is packed once, and the pixels
// look it up like the fire's.
void draw_colours(const TitleScene& scene, const LockedSurface& out) {
    uint16_t cell_colour[layer_size * layer_size];
    for (int a = 0; a < layer_size; ++a)
        for (int d = 0; d < layer_size; ++d)
            cell_colour[a * layer_size + d] = scene.red_part[scene.red_layer[a][d]] |
                                              scene.green_part[scene.green_layer[a][d]] |
                                              scene.blue_part[scene.blue_layer[a][d]];
    for (int y = 0; y < dreh_height; ++y) {
        uint16_t* row = out.row(y);
        const uint16_t* cells = scene.tunnel_cell[y];
        for (int x = 0; x < dreh_width; ++x) row[x] = cell_colour[cells[x]];
    }
}

}  // namespace

bool set_up_title() {
    // The drop-in goes on to its wait after a refused lock has been reported
    // and the display released; the title then has nothing to make its
    // surfaces on, and ends the show as a frame step would.
    if (display_gone()) return true;
    compute_key_colour();
    // The tunnel is rewritten by the processor every frame: system memory
    // in both attempts.
    if (create_offscreen_surface(dreh, dreh_width, dreh_height, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY,
                                 "CreateSurface for frakscr on systemmemory", "do_title", "no RAM for dreh"))
        return true;
    // A staging buffer that cannot be had fails like a picture that cannot be read.
    PictureBuffer picture = load_picture(logo_picture, logo_width, logo_height, "initgfx");
    if (!picture) return true;
    return create_picture_surface(logo, std::move(picture),
                                  {logo_width, logo_height, "CreateSurface for bigmap on systemmemory", "dotitle",
                                   "no RAM for himem", "logo-lock for writeing", "makemap", true});
}

bool title_over() { return precalc_done.load(std::memory_order_acquire) && music_order() > title_ends_after_order; }

void time_title_frame(TitleScene& scene, int32_t lap) {
    scene.title_elapsed += lap;
    scene.step_backlog += lap;
    scene.title_phase = fire_phase;
    if (scene.title_elapsed > sparks_after_ms) scene.title_phase = spark_phase;
    if (music_order() > colours_after_order) scene.title_phase = colour_phase;
}

// The fire keeps its 50 ms step whatever the frame rate; 1..50 ms stay over.
// The colour phase lets the backlog go without stepping the fire.
void step_title_layers(TitleScene& scene) {
    if (scene.step_backlog > fire_step_ms) {
        int32_t steps = (scene.step_backlog - 1) / fire_step_ms;
        scene.step_backlog -= fire_step_ms * steps;
        if (scene.title_phase < colour_phase)
            for (int32_t i = 0; i < steps; ++i) fire_step(scene, scene.title_phase);
    }
    if (scene.title_phase == colour_phase) colour_step(scene);
}

// While the display is away the title goes on unseen: its layers keep
// moving, and nothing is drawn.
bool draw_title_frame(const TitleScene& scene) {
    if (FrameStart start = start_frame(); start != FrameStart::draw) return start == FrameStart::stop;
    LockedSurface locked;
    switch (lock_surface(dreh, "dreh lock", locked)) {
        case Drawing::done: break;
        case Drawing::lost: return false;
        case Drawing::failed: return true;
    }
    if (!locked.pixels) return true;
    if (scene.title_phase == colour_phase)
        draw_colours(scene, locked);
    else
        draw_fire(scene, locked);
    dreh->Unlock(nullptr);

    RECT screen{0, 0, screen_width, screen_height}, tunnel{0, 0, dreh_width, dreh_height};
    Drawing shown = drawing("BLIT dreh", back_surface->Blt(&screen, dreh, &tunnel, DDBLT_WAIT, nullptr));
    if (shown == Drawing::done)
        shown = drawing("BLIT logo", back_surface->BltFast(logo_left, logo_top, logo, nullptr,
                                                           DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT));
    if (shown == Drawing::lost) return false;
    if (shown == Drawing::failed) {
        abort_flag = true;
        return true;
    }
    // The frame leaves the processor to the precomputation for a moment,
    // which the title waits for, even on a machine with one processor.
    Sleep(1);
    front_surface->Flip(nullptr, DDFLIP_WAIT);
    return false;
}

bool do_title() {
    if (set_up_title()) return true;
    auto scene = std::make_unique<TitleScene>();
    scene_clock.reset();
    if (abort_flag) return true;
    for (;;) {
        if (title_over()) return false;
        time_title_frame(*scene, scene_clock.lap());
        poll_messages();
        if (escape_flag) abort_flag = true;  // the frame is still shown
        step_title_layers(*scene);
        if (draw_title_frame(*scene)) return true;
        if (abort_flag) return true;
    }
}

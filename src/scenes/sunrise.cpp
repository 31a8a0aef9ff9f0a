#include "scenes/sunrise.h"

#include <algorithm>
#include <new>

#include "display/display.h"
#include "display/errors.h"
#include "display/pictures.h"
#include "base/show.h"
#include "base/stopwatch.h"

LPDIRECTDRAWSURFACE sun = nullptr;
BarParticle bar_particles[bar_particle_capacity];
int bar_particle_count = 0;
std::unique_ptr<uint16_t[]> bar_band;

namespace {

constexpr int sunrise_picture = 137;
constexpr int lettering_picture = 138;
constexpr int bar_band_size = bar_band_width * bar_band_height;

constexpr int opening_polls = 5;
constexpr int still_frames = 4;
constexpr int32_t still_pause_ms = 3000;
constexpr int32_t bars_end_ms = 8000;

// The bars' width over time: 400 contracting to 1, sharp, smeared out to 50
// and back to 1.
constexpr int widest_bar = 400;
constexpr int32_t sharp_from_ms = 2000;
constexpr int32_t contraction_ms_per_column = sharp_from_ms / widest_bar;
constexpr int32_t smear_from_ms = 5500;
constexpr int32_t widest_smear_ms = 6000;
constexpr int32_t sharp_again_ms = 6500;
constexpr int widest_smear = 50;
constexpr int32_t smear_ms_per_column = (widest_smear_ms - smear_from_ms) / widest_smear;
constexpr int lowest_intensity = 3;
constexpr int intensity_scale = 256;

// Every bar, however wide, ends inside its own band row, so the band's
// running sums need no column beyond the row.
static_assert(lettering_left - widest_bar / 2 >= 0);
static_assert(lettering_left + lettering_width - 1 - widest_bar / 2 + widest_bar < bar_band_width);

// A lock granted without an address is refused like the program's other
// pointerless locks; the surface is unlocked first so that nothing stays
// locked behind the report.
bool no_address(LPDIRECTDRAWSURFACE surface, const char* function_name) {
    surface->Unlock(nullptr);
    return fatal_error(function_name, "surfacep ist NULL");
}

constexpr PictureSurface sun_surface{sun_width,      sun_height, "CreateSurface for sun on systemmemory",
                                     "init_sunrise", "no RAM",   "sunrise look for writeing",
                                     "init_sunrise", false};

// The lettering stays 1-5-5-5: only its low five bits, its blue, are read.
void collect_bar_particles(const uint16_t* lettering) {
    bar_particle_count = 0;
    for (int row = 0; row < lettering_height; ++row)
        for (int column = 0; column < lettering_width; ++column) {
            int32_t v = lettering[row * lettering_width + column] & 31;
            if (v < lowest_intensity) continue;
            int32_t home_x = column + lettering_left;
            bar_particles[bar_particle_count++] = BarParticle{home_x, 1, home_x, row, v};
        }
}

// The width all bars share: 400 contracting to 1 within two seconds, sharp
// until 5.5 s, smeared out to 50 by 6 s, back to 1 by 6.5 s. At 6 s itself
// they are sharp for a moment.
int32_t bar_width(int32_t t) {
    if (t < sharp_from_ms) return widest_bar - t / contraction_ms_per_column;
    if (t > smear_from_ms && t < widest_smear_ms) return (t - smear_from_ms) / smear_ms_per_column + 1;
    if (t > widest_smear_ms && t < sharp_again_ms)
        return widest_smear + 1 - (t - widest_smear_ms) / smear_ms_per_column;
    return 1;
}

void draw_band(const LockedSurface& screen) {
    const int green_shift = pixel_565 ? 6 : 5;
    const int red_shift = pixel_565 ? 11 : 10;
    for (int r = 0; r < bar_band_height; ++r) {
        const uint16_t* band = bar_band.get() + r * bar_band_width;
        uint16_t* out = screen.row(bar_band_top + r);
        for (int x = 0; x < bar_band_width; ++x) {
            unsigned f = band[x] >> 8;
            out[x] = static_cast<uint16_t>(f | f << green_shift | f << red_shift);
        }
    }
}

}  // namespace

bool init_sunrise() {
    const NoRamReport no_ram{"init_sunrise", "no RAM"};
    bar_band.reset(new (std::nothrow) uint16_t[bar_band_size]);
    if (!bar_band) return fatal_error(no_ram.function_name, no_ram.message);
    PictureBuffer sunrise = load_picture(sunrise_picture, sun_width, sun_height, "initgfx", no_ram);
    if (!sunrise) return true;
    PictureBuffer lettering = load_picture(lettering_picture, lettering_width, lettering_height, "initgfx", no_ram,
                                           PictureFormat::stored_555);
    if (!lettering) return true;

    if (create_picture_surface(sun, std::move(sunrise), sun_surface)) return true;
    collect_bar_particles(lettering.get());
    scene_clock.reset();
    return false;
}

void free_sunrise() {
    // A released display has taken sun with it and left it null.
    release_offscreen_surface(sun);
    bar_band.reset();
}

namespace {

// One still frame: black with the sunrise on top. Lost surfaces give up the
// frame; the scene draws it again once they are back.
Drawing draw_still() {
    LockedSurface screen;
    if (Drawing d = lock_surface(back_surface, "sun lock", screen); d != Drawing::done) return d;
    if (!screen.pixels) {
        no_address(back_surface, "sunrise_still");
        return Drawing::failed;
    }
    for (int y = 0; y < screen_height; ++y) std::fill_n(screen.row(y), screen_width, uint16_t{0});
    back_surface->Unlock(nullptr);
    if (Drawing d = drawing("BLIT sunrise", back_surface->BltFast(0, 0, sun, nullptr, DDBLTFAST_WAIT));
        d != Drawing::done)
        return d;
    front_surface->Flip(nullptr, DDFLIP_WAIT);
    return Drawing::done;
}

// The bars redraw only their band: after a restore the still frame goes
// onto both buffers of the flipping chain again.
bool draw_stills_again() {
    for (int i = 0; i < 2; ++i)
        if (draw_still() == Drawing::failed) return true;
    return false;
}

}  // namespace

bool sunrise_still() {
    if (FrameStart start = start_frame(); start != FrameStart::draw) return start == FrameStart::stop;
    return draw_still() == Drawing::failed;
}

void place_bars(int32_t t) {
    // A clock that stepped back would widen the bars beyond the band.
    int32_t width = bar_width(std::max(t, 0));
    for (int i = 0; i < bar_particle_count; ++i) {
        BarParticle& p = bar_particles[i];
        p.width = width;
        p.left = p.home_x - width / 2;
    }
}

// Each bar adds its value where it starts and takes it away where it ends;
// a running sum along each row then gives every column the sum of the bars
// covering it. All of it is arithmetic modulo 2^16, like adding into every
// column of the band directly, so the values are exactly those.
void smear_bars() {
    uint16_t* band = bar_band.get();
    std::fill_n(band, bar_band_size, uint16_t{0});
    for (int i = 0; i < bar_particle_count; ++i) {
        const BarParticle& p = bar_particles[i];
        uint16_t value = static_cast<uint16_t>(p.intensity * intensity_scale / p.width);
        uint16_t* row = band + p.row * bar_band_width;
        row[p.left] = static_cast<uint16_t>(row[p.left] + value);
        row[p.left + p.width] = static_cast<uint16_t>(row[p.left + p.width] - value);
    }
    for (int r = 0; r < bar_band_height; ++r) {
        uint16_t* row = band + r * bar_band_width;
        uint32_t sum = 0;
        for (int x = 0; x < bar_band_width; ++x) {
            sum += row[x];
            row[x] = static_cast<uint16_t>(sum);
        }
    }
}

// While the display is away the bars go on by the clock, unseen, and end on
// time.
BarsFrame bars_frame() {
    int32_t t = scene_clock.elapsed();
    BarsFrame shown = t > bars_end_ms ? BarsFrame::finished : BarsFrame::drawn;
    if (FrameStart start = start_frame(draw_stills_again); start != FrameStart::draw)
        return start == FrameStart::stop ? BarsFrame::failed : shown;
    place_bars(t);
    smear_bars();
    LockedSurface screen;
    switch (lock_surface(back_surface, "balken lock", screen)) {
        case Drawing::done: break;
        case Drawing::lost: return shown;
        case Drawing::failed: return BarsFrame::failed;
    }
    if (!screen.pixels) {
        no_address(back_surface, "bars_frame");
        return BarsFrame::failed;
    }
    draw_band(screen);
    back_surface->Unlock(nullptr);
    front_surface->Flip(nullptr, DDFLIP_WAIT);
    return shown;
}

// The still frames go onto both buffers of the flipping chain, since the bar
// frames redraw only the band. Escape and a closed window count only from
// the first bar frame on.
bool sunrise_scene() {
    for (int i = 0; i < opening_polls; ++i) poll_messages();
    for (int i = 0; i < still_frames; ++i) {
        if (i > 0) poll_messages();
        if (sunrise_still()) return true;
    }
    scene_clock.reset();
    while (scene_clock.elapsed() < still_pause_ms) {
        poll_messages();
        if (look_at_display() == DisplayState::restored && draw_stills_again()) return true;
    }

    scene_clock.reset();
    for (;;) {
        switch (bars_frame()) {
            case BarsFrame::failed: return true;
            case BarsFrame::finished: return false;
            case BarsFrame::drawn: break;
        }
        poll_messages();
        if (escape_flag) {
            abort_flag = true;
            return true;
        }
        if (abort_flag) return true;
    }
}

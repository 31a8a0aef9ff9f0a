/*
 * Moves the view in fixed steps and draws a frame after as many of them as the stopwatch grants.
 * Each step applies the speeds, bounces the depth, wraps the angle, then derives the magnification
 * and the 16-bit offsets that the frame reads.
 */
#include "zoomer/navigation.h"

#include <cmath>
#include <cstdint>

#include "letters/letter_display.h"
#include "music/music.h"
#include "base/show.h"
#include "base/stopwatch.h"
#include "zoomer/frame.h"
#include "zoomer/view.h"

namespace {

constexpr int32_t step_ms = 2;
constexpr double deepest_view = 3996;
constexpr double depth_rest = 1798;
constexpr double angle_rest = 512;
constexpr double full_turn = 1024;
constexpr double depth_pull = 0.00025;
constexpr double angle_pull = 0.00005;
constexpr double ln_magnification = 0.0100503358535;  // −ln 0.99 to 12 digits
constexpr int last_order = 31;

// e^x truncated; past the largest 64-bit value the counter stays there.
int64_t magnification_at(double depth) {
    // Depth 100 gives e^1.005, about 2.73, so the counter shows 2.
    double m = std::exp(depth * ln_magnification);
    return m < 9223372036854775807.0 ? static_cast<int64_t>(m) : INT64_MAX;
}

// The integer part kept in 16 bits, well defined for any speed the keys reach.
int16_t offset_of(double value) {
    double whole = std::trunc(value);
    // The negated test also catches NaN. Within the range the low 16 bits stay: 70000 becomes
    // 4464.
    if (!(std::fabs(whole) < 9e18)) return 0;
    return static_cast<int16_t>(static_cast<int64_t>(whole));
}

}  // namespace

bool navigation_step() {
    double s = depth_speed;
    view_depth += s;
    view_angle += angle_speed;
    // Bounces keep only the whole part of the speed.
    if (view_depth < 0) {
        // Depth -0.5 at speed -1.75 becomes 0.5 at speed 1; a speed below 1 becomes 0.
        view_depth = -view_depth;
        s = std::fabs(std::trunc(s));
    }
    if (view_depth > deepest_view) s = -std::fabs(std::trunc(s));
    if (view_angle < 0) view_angle += full_turn;
    if (view_angle > full_turn) view_angle -= full_turn;
    magnification = magnification_at(view_depth);
    // The pull has a constant size and changes only its sign, so the view swings about its rest.
    angle_speed += view_angle <= angle_rest ? angle_pull : -angle_pull;
    depth_speed = view_depth <= depth_rest ? s + depth_pull : s - depth_pull;
    depth_offset = offset_of(view_depth);
    angle_offset = offset_of(view_angle);
    letter_display.tick();
    return music_order() > last_order;
}

void zoomer_loop() {
    Stopwatch watch;
    bool end = false;
    for (;;) {
        while (watch.tick(step_ms)) end = navigation_step();
        // True here means the display failed or is gone, so the loop ends before polling messages.
        if (zoomer_frame()) return;
        poll_messages();
        if (escape_flag || abort_flag || end) return;
    }
}

// Where the zoomer looks and how fast it moves. The keys change the speeds in
// every scene, so speeds set during the intro carry into the zoomer.
#pragma once

#include <cstdint>

extern double view_depth;
extern double view_angle;
extern double depth_speed;
extern double angle_speed;
extern int16_t depth_offset;
extern int16_t angle_offset;
extern int64_t magnification;

constexpr double key_speed_step = 0.1;

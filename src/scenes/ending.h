// The three closing pictures, each unrolled over the one before.
#pragma once

#include <cstdint>

// Doubles a 320×240 picture into 640×480, each pixel into a 2×2 block.
void double_end_picture(const uint16_t* small, uint16_t* large);
// One closing picture over the frame on screen, unrolled and held until
// 7250 ms after its start. True when the ending must stop.
bool show_end_picture(int resource_id);
// Pictures 133, 134 and 135, the last held until 14500 ms after its start.
void ending_scene();

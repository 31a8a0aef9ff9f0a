// The program's icon, the emblem, drawn at `size` × `size` pixels.
#pragma once

#include <cstdint>
#include <vector>

// Straight (not premultiplied) red, green, blue and alpha bytes, rows top first.
std::vector<uint8_t> emblem(int size);

// Seeded value noise: every texture of the pictures comes from integer
// hashing, never from a clock or an unseeded generator.
#pragma once

#include <cstdint>

uint32_t hash32(uint32_t a, uint32_t b, uint32_t seed);
// 0..1 from a lattice point.
double hash01(int x, int y, uint32_t seed);
// Smooth value noise, 0..1.
double value_noise(double x, double y, uint32_t seed);
// Sum of octaves of value noise, normalised to 0..1.
double fbm(double x, double y, int octaves, uint32_t seed);

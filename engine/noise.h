// noise(x, y, z) of the grammar language: smooth gradient noise on the unit
// lattice, in -1 to 1, the same field for the same seed on every machine.
// The graphics card's template (shaders/geombasis.txt) computes it in the
// same steps, so that both paths give the same values within rounding.
#pragma once

#include <cstdint>

// 0 at every lattice point, continuous with its first and second
// derivatives; the lattice repeats every NOISE_PERIOD units along each axis.
// A coordinate that is no finite number gives no number (NaN).
float gradientNoise(uint32_t seed, float x, float y, float z);

constexpr float NOISE_PERIOD = 65536.0f;

#include "engine/noise.h"

#include <cmath>
#include <limits>

namespace {

// A lattice point's own 32 bits: its coordinates and the seed mixed so that
// every input bit reaches every output bit.
uint32_t latticeHash(uint32_t seed, uint32_t x, uint32_t y, uint32_t z)
{
    uint32_t h = seed ^ (x * 0x8da6b343u) ^ (y * 0xd8163841u) ^ (z * 0xcb1ab31fu);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// The dot product of the offset with one of the twelve edge directions of
// a cube (four of them twice), chosen by the hash's low bits.
float gradient(uint32_t h, float x, float y, float z)
{
    const uint32_t g = h & 15u;
    const float u = g < 8u ? x : y;
    const float v = g < 4u ? y : (g == 12u || g == 14u) ? x : z;
    return ((g & 1u) == 0u ? u : -u) + ((g & 2u) == 0u ? v : -v);
}

float fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float mix(float a, float b, float t)
{
    return a + t * (b - a);
}

// The lattice cell's index in 0 to NOISE_PERIOD - 1; exact for every float.
uint32_t cellIndex(float cell)
{
    return static_cast<uint32_t>(cell - NOISE_PERIOD * std::floor(cell / NOISE_PERIOD));
}

}  // namespace

float gradientNoise(uint32_t seed, float x, float y, float z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return std::numeric_limits<float>::quiet_NaN();
    const float cx = std::floor(x), cy = std::floor(y), cz = std::floor(z);
    const float fx = x - cx, fy = y - cy, fz = z - cz;
    const uint32_t ix = cellIndex(cx), iy = cellIndex(cy), iz = cellIndex(cz);
    const uint32_t wrap = static_cast<uint32_t>(NOISE_PERIOD) - 1u;
    const uint32_t jx = (ix + 1u) & wrap, jy = (iy + 1u) & wrap, jz = (iz + 1u) & wrap;
    const float ux = fade(fx), uy = fade(fy), uz = fade(fz);
    const float x00 = mix(gradient(latticeHash(seed, ix, iy, iz), fx, fy, fz),
                          gradient(latticeHash(seed, jx, iy, iz), fx - 1.0f, fy, fz), ux);
    const float x10 = mix(gradient(latticeHash(seed, ix, jy, iz), fx, fy - 1.0f, fz),
                          gradient(latticeHash(seed, jx, jy, iz), fx - 1.0f, fy - 1.0f, fz), ux);
    const float x01 = mix(gradient(latticeHash(seed, ix, iy, jz), fx, fy, fz - 1.0f),
                          gradient(latticeHash(seed, jx, iy, jz), fx - 1.0f, fy, fz - 1.0f), ux);
    const float x11 = mix(gradient(latticeHash(seed, ix, jy, jz), fx, fy - 1.0f, fz - 1.0f),
                          gradient(latticeHash(seed, jx, jy, jz), fx - 1.0f, fy - 1.0f, fz - 1.0f), ux);
    const float value = mix(mix(x00, x10, uy), mix(x01, x11, uy), uz);
    return value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
}

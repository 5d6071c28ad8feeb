#include "engine/random.h"

#include <cstdint>

static uint32_t state = 1;

void seedRandom(unsigned seed)
{
    state = seed;
}

int nextRandom()
{
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) & RANDOM_MAX);
}

unsigned currentSeed()
{
    return state;
}

// Pseudo-random generators: integers 0 to RANDOM_MAX inclusive. Our own
// linear congruential generator, so that a seed gives the same sequence on
// every machine and C library. Each derivation state has its own
// (engine/derivation_state.h); the functions below act on the process's,
// the default state's.
#pragma once

#include <cstdint>

constexpr int RANDOM_MAX = 32767;

class RandomGenerator {
public:
    void seed(unsigned seed) { state = seed; }
    int next()  // 0 to RANDOM_MAX
    {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & RANDOM_MAX);
    }
    // The seed that continues the sequence from here: seed(current())
    // changes nothing, and seeding with it later replays the draws from now on.
    unsigned current() const { return state; }

private:
    uint32_t state = 1;
};

void seedRandom(unsigned seed);
int nextRandom();  // 0 to RANDOM_MAX
unsigned currentSeed();

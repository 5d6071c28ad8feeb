// The process's one pseudo-random generator: integers 0 to RANDOM_MAX
// inclusive. Our own linear congruential generator, so that a seed gives the
// same sequence on every machine and C library.
#pragma once

constexpr int RANDOM_MAX = 32767;

void seedRandom(unsigned seed);
int nextRandom();  // 0 to RANDOM_MAX

// The seed that continues the sequence from here: seedRandom(currentSeed())
// changes nothing, and seeding with it later replays the draws from now on.
unsigned currentSeed();

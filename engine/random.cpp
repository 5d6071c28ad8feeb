/*
 * Routes seeding, drawing and seed queries to the default derivation state's generator, sharing
 * one sequence.
 */
#include "engine/random.h"

#include "engine/engine_state.h"

void seedRandom(unsigned seed)
{
    defaultDerivationState().random.seed(seed);
}

int nextRandom()
{
    return defaultDerivationState().random.next();
}

unsigned currentSeed()
{
    return defaultDerivationState().random.current();
}

/*
 * Checks that reseeding with the same seed repeats the same draws, each between 0 and RANDOM_MAX,
 * and that a building made from no components has inverted bounds.
 */
#include "scene/component.h"
#include "engine/random.h"

#include <gtest/gtest.h>

TEST(Random, SameSeedGivesSameSequenceWithinRange)
{
    seedRandom(7);
    int first[5];
    for (int& v : first) {
        v = nextRandom();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, RANDOM_MAX);
    }
    seedRandom(7);
    for (int v : first)
        EXPECT_EQ(v, nextRandom());
}

TEST(Building, EmptyListHasInvertedBounds)
{
    Building b({});
    EXPECT_FLOAT_EQ(b.bounds[0], 100000.0f);
    EXPECT_FLOAT_EQ(b.bounds[5], -100000.0f);
}

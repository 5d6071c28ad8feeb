// Lots of a sample grammar's city, as generate --seed 7 makes them, for the
// export tests. Run from the repository root.
#pragma once

#include "engine/city.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "session/grammar_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Lots (i, j) for i below width, j below height, in row-major order.
inline std::vector<Building> cityLots(const std::string& grammar, int width, int height)
{
    testing::internal::CaptureStdout();
    const bool loaded = loadGrammar(grammar, false);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(loaded) << grammar;
    seedRandom(7);
    CityDerivation derivation(loadedGrammar, drawCitySeed());
    std::vector<Building> lots;
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j)
            lots.push_back(derivation.lot(i, j));
    return lots;
}

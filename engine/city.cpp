#include "engine/city.h"

#include "engine/derivation.h"
#include "engine/random.h"

#include <cstdint>

BuildingComponent cityLot(int i, int j, bool withSlots)
{
    return makeLot((i - 2) * LOT_SPACING, 0, (j - 2) * LOT_SPACING, withSlots);
}

// Three draws of 15 bits cover the 32 bits of a seed.
unsigned drawCitySeed()
{
    const uint32_t high = static_cast<uint32_t>(nextRandom());
    const uint32_t middle = static_cast<uint32_t>(nextRandom());
    const uint32_t low = static_cast<uint32_t>(nextRandom());
    return (high << 30) ^ (middle << 15) ^ low;
}

// The finaliser of SplitMix64: a bijection on 64 bits in which every input
// bit reaches every output bit.
static uint64_t mix64(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

// (i, j) packed into 64 bits is one-to-one, and so is mix64: two lots of one
// city differ before the final fold to 32 bits.
unsigned lotSeed(unsigned citySeed, int i, int j)
{
    const uint64_t city = mix64(citySeed + 0x9e3779b97f4a7c15ull);
    const uint64_t lot = (static_cast<uint64_t>(static_cast<uint32_t>(i)) << 32) | static_cast<uint32_t>(j);
    const uint64_t h = mix64(city ^ lot);
    return static_cast<unsigned>(h >> 32) ^ static_cast<unsigned>(h);
}

CityDerivation::CityDerivation(const Grammar& grammar, unsigned citySeed, DerivationState& state)
    : state(state), derivation(grammar, state), citySeed(citySeed), savedGenerator(state.random.current())
{
}

CityDerivation::CityDerivation(const Grammar& grammar, unsigned citySeed)
    : CityDerivation(grammar, citySeed, defaultDerivationState())
{
}

CityDerivation::~CityDerivation()
{
    state.random.seed(savedGenerator);
}

Building CityDerivation::lot(int i, int j)
{
    state.random.seed(lotSeed(citySeed, i, j));
    Building building(derivation.run(cityLot(i, j, state.learningEnabled)));
    building.lot[0] = i;
    building.lot[1] = j;
    return building;
}

// City lots that reproduce on their own: a lot made alone, or in any shard,
// is the lot the whole city makes, bit for bit.
#include "engine/city.h"

#include "engine/digest.h"
#include "engine_fixtures.h"

#include <cstring>
#include <set>

namespace {

class CityTest : public EngineTest {
protected:
    void load(const std::string& text)
    {
        const TempFile file(text);
        testing::internal::CaptureStdout();
        loadGrammar(file.path());
        testing::internal::GetCapturedStdout();
        ASSERT_GT(loadedGrammar.ruleCount, 0);
    }

    // Key 'c' from the generator seeded with processSeed.
    std::vector<Building> pressC(unsigned processSeed)
    {
        seedRandom(processSeed);
        testing::internal::CaptureStdout();
        keyCommand('c', 0, 0);
        testing::internal::GetCapturedStdout();
        return buildings;
    }
};

// Field by field, floats by their bits.
void expectSameComponents(const Building& a, const Building& b)
{
    ASSERT_EQ(a.components.size(), b.components.size()) << "lot " << a.lot[0] << " " << a.lot[1];
    for (std::size_t k = 0; k < a.components.size(); ++k) {
        const BuildingComponent& x = a.components[k];
        const BuildingComponent& y = b.components[k];
        EXPECT_EQ(x.symbol, y.symbol);
        EXPECT_EQ(x.texture, y.texture);
        EXPECT_EQ(x.spanTexture, y.spanTexture);
        EXPECT_EQ(std::memcmp(x.position, y.position, sizeof x.position), 0);
        EXPECT_EQ(std::memcmp(x.size, y.size, sizeof x.size), 0);
        EXPECT_EQ(std::memcmp(x.rotation, y.rotation, sizeof x.rotation), 0);
        ASSERT_EQ(x.attributes.size(), y.attributes.size());
        for (int s = 0; s < x.attributes.size(); ++s) {
            const float xs = x.attributes[s], ys = y.attributes[s];
            EXPECT_EQ(std::memcmp(&xs, &ys, sizeof xs), 0);
        }
    }
}

const char* const TOWNHOUSE = SOURCE_DIR "/grammars/townhouse.grammar";

}  // namespace

TEST_F(CityTest, ShardsTogetherMakeTheWholeCityLotByLot)
{
    testing::internal::CaptureStdout();
    loadGrammar(TOWNHOUSE);
    testing::internal::GetCapturedStdout();
    const CityGrid grid{7, 5};  // not square: i and j cannot be swapped unnoticed
    constexpr unsigned CITY_SEED = 1234;
    std::vector<Building> whole;
    {
        CityDerivation city(loadedGrammar, CITY_SEED);
        for (long index = 0; index < grid.lots(); ++index)
            whole.push_back(city.lot(grid.i(index), grid.j(index)));
    }
    std::set<uint64_t> digests;
    for (const Building& b : whole)
        digests.insert(componentDigest(b.components));
    EXPECT_EQ(digests.size(), whole.size()) << "every lot a building of its own";

    // Shard k of 3 in a process whose generator and scope state are elsewhere.
    for (int k = 0; k < 3; ++k) {
        seedRandom(99 + k);
        scopeValue("storey") = 100;
        CityDerivation city(loadedGrammar, CITY_SEED);
        for (long index = k; index < grid.lots(); index += 3) {
            const Building lot = city.lot(grid.i(index), grid.j(index));
            EXPECT_EQ(lot.lot[0], grid.i(index));
            EXPECT_EQ(lot.lot[1], grid.j(index));
            expectSameComponents(lot, whole[index]);
        }
    }
}

// A variable assigned on one lot, or a scope left on the stack by one lot,
// would reach the lots made after it; every lot starts from the state the
// city started from.
TEST_F(CityTest, WhatOneLotLeavesBehindNeverReachesAnother)
{
    load("1: lot -> Assign(n, n + 1) ] [ Translate(0, n, 0) Texture(brick.bmp)\nend\n");
    const std::vector<Building> city = pressC(5);
    ASSERT_EQ(city.size(), 36u);
    for (const Building& b : city) {
        ASSERT_EQ(b.components.size(), 1u);
        EXPECT_EQ(b.components[0].position[1], 1) << "lot " << b.lot[0] << " " << b.lot[1];
        EXPECT_EQ(b.components[0].position[0], (b.lot[0] - 2) * 35.0f);
    }
}

TEST_F(CityTest, KeyCDrawsANewCityEveryPressAndTheSameFromTheSameSeed)
{
    testing::internal::CaptureStdout();
    loadGrammar(TOWNHOUSE);
    testing::internal::GetCapturedStdout();
    const std::vector<Building> first = pressC(7);

    // What generate --seed 7 --city makes.
    seedRandom(7);
    CityDerivation city(loadedGrammar, drawCitySeed());
    for (int index = 0; index < 36; ++index)
        expectSameComponents(city.lot(index / 6, index % 6), first[index]);

    testing::internal::CaptureStdout();
    keyCommand('c', 0, 0);
    testing::internal::GetCapturedStdout();
    int same = 0;
    for (int index = 0; index < 36; ++index)
        same += componentDigest(buildings[index].components) == componentDigest(first[index].components);
    EXPECT_LT(same, 3) << "the second press makes another city";
}

TEST(LotSeed, NeighbouringLotsAndCitiesGetUnrelatedSeeds)
{
    std::set<unsigned> seeds;
    for (unsigned city = 0; city < 4; ++city)
        for (int i = 0; i < 50; ++i)
            for (int j = 0; j < 50; ++j)
                seeds.insert(lotSeed(city, i, j));
    EXPECT_EQ(seeds.size(), 4u * 50 * 50);
    // Indices are not symmetric, and large or negative ones are lots too.
    EXPECT_NE(lotSeed(1, 2, 3), lotSeed(1, 3, 2));
    EXPECT_NE(lotSeed(1, -1, 0), lotSeed(1, 0, -1));
    EXPECT_EQ(lotSeed(42, 99999, 7), lotSeed(42, 99999, 7));
}

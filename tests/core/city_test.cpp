// City lots that reproduce on their own: a lot made alone, or in any shard,
// is the lot the whole city makes, bit for bit, unless the grammar passes
// values from lot to lot, which lots made in order share.
#include "engine/city.h"

#include "scene/digest.h"
#include "engine/lot_carry.h"
#include "footprints/footprint_file.h"
#include "engine_fixtures.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

namespace {

class CityTest : public EngineTest {
protected:
    void load(const std::string& text)
    {
        loadGrammarText(text);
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

// Lots made in order share the grammar variables and the scope stack: a
// lot sees what the lots before it assigned or left saved.
TEST_F(CityTest, LotsMadeInOrderShareVariablesAndTheScopeStack)
{
    load("1: lot -> Assign(n, n + 1) Translate(0, n, 0) Texture(brick.bmp)\nend\n");
    const std::vector<Building> counted = pressC(5);
    ASSERT_EQ(counted.size(), 36u);
    for (int index = 0; index < 36; ++index) {
        const Building& b = counted[index];
        ASSERT_EQ(b.components.size(), 1u);
        EXPECT_EQ(b.components[0].position[1], index + 1.0f) << "lot " << b.lot[0] << " " << b.lot[1];
        EXPECT_EQ(b.components[0].position[0], (b.lot[0] - 2) * 35.0f);
    }
    EXPECT_EQ(scopeValue("n"), 36);

    // Each lot is textured where the lot before it saved its scope. (The
    // rule for 'here' comes first, so that the 'here' restored in the rule
    // for 'lot' is not saved again.)
    scopeStack.clear();
    load("1: here -> [\n2: lot -> Replace(here) ] Texture(brick.bmp)\nend\n");
    const std::vector<Building> restored = pressC(5);
    for (int index = 0; index < 36; ++index) {
        const BuildingComponent saved = cityLot(std::max(index - 1, 0) / 6, std::max(index - 1, 0) % 6, true);
        ASSERT_EQ(restored[index].components.size(), 1u);
        EXPECT_EQ(restored[index].components[0].position[0], saved.position[0]) << "lot " << index;
        EXPECT_EQ(restored[index].components[0].position[2], saved.position[2]) << "lot " << index;
    }
    EXPECT_EQ(scopeStack.size(), 1u);
}

// Which grammars can pass something from one lot to the next.
TEST(LotCarry, FromTheGrammarsText)
{
    struct Case {
        const char* what;
        const char* text;
        LotCarry::Kind kind;
        const char* variable;
        int line, column;
    } cases[] = {
        {"a counter", "1: lot -> Assign(n, n + 1) Translate(0, n, 0) Texture(brick.bmp)\nend\n",
         LotCarry::VARIABLE, "n", 1, 21},
        {"read by the lot's requirement", "1: lot : n < 3 -> Assign(n, 1) Texture(brick.bmp)\nend\n",
         LotCarry::VARIABLE, "n", 1, 10},
        {"assigned on one alternative only",
         "1: lot -> Assign(h, 2) Replace(top) : 0.5 -> Replace(top) : 0.5\n2: top -> Size(1, h, 1)\nend\n",
         LotCarry::VARIABLE, "h", 2, 19},
        {"assigned by a sibling shape",
         "1: lot -> Subdiv(X, 1^, 1^) { left | right }\n2: left -> Assign(w, 3)\n3: right -> Size(w, 1, 1)\nend\n",
         LotCarry::VARIABLE, "w", 3, 18},
        {"read by what an unnamed roof makes",
         "1: lot -> Size(20, 10, 20) Roof(gable, 30)\n2: finished -> Assign(n, n + 1) Size(n, 1, 1)\nend\n",
         LotCarry::VARIABLE, "n", 2, 26},
        {"read by what Model makes",
         "1: lot -> Model(window.obj)\n2: terminal -> Assign(n, n + 1) Size(n, 1, 1)\nend\n",
         LotCarry::VARIABLE, "n", 2, 26},
        {"a temporary of the lot and its shapes",
         "1: lot -> Assign(h, rand(3, 6)) Size(20, h, 20) { mass }\n2: mass -> Comp(sidefaces) { wall }\n"
         "3: wall : h > 4 -> Translate(0, 0, h) Texture(brick.bmp)\nend\n",
         LotCarry::NOTHING, "", 0, 0},
        {"a recursion that counts from an assigned start",
         "1: lot -> Assign(k, 0) Replace(floor)\n2: floor : k < 3 -> Assign(k, k + 1) Replace(floor)\nend\n",
         LotCarry::NOTHING, "", 0, 0},
        {"names that are words, not reads",
         "1: lot -> Texture(side) Subdiv(X, 1^) { a }\n2: a -> Assign(side, 2) Assign(X, 1)\nend\n",
         LotCarry::NOTHING, "", 0, 0},
        {"a rule no shape reaches", "1: lot -> Assign(n, 1) Texture(brick.bmp)\n2: tower -> Size(n, 1, 1)\nend\n",
         LotCarry::NOTHING, "", 0, 0},
        {"scope variables", "1: lot -> Assign(Scope.sx, Scope.sx + 1) Size(Scope.sx, 1, 1)\nend\n",
         LotCarry::NOTHING, "", 0, 0},
        {"a split index the grammar counts itself",
         "1: lot -> Assign(Scope.index, Scope.index + 1) Translate(0, Scope.index, 0) Texture(brick.bmp)\nend\n",
         LotCarry::VARIABLE, "Scope.index", 1, 31},
        {"a split index read only", "1: lot -> Repeat(X, 2) { a }\n2: a -> Translate(0, Scope.index, 0)\nend\n",
         LotCarry::NOTHING, "", 0, 0},
        {"a balanced save and restore", "1: lot -> [ Translate(1, 0, 0) Texture(brick.bmp) ] Size(1, 1, 1)\nend\n",
         LotCarry::NOTHING, "", 0, 0},
        {"a scope saved and never restored", "1: lot -> [ Texture(brick.bmp)\nend\n", LotCarry::SCOPES_LEFT, "", 1,
         11},
        {"a restore before the save", "1: lot -> ] [ Texture(brick.bmp)\nend\n", LotCarry::SCOPE_STACK, "", 1, 11},
        {"a restore in another rule", "1: lot -> [ Replace(a)\n2: a -> ] Texture(brick.bmp)\nend\n",
         LotCarry::SCOPE_STACK, "", 2, 9},
        {"a scope left saved while others are restored",
         "1: lot -> [ Replace(a)\n2: a -> [ Translate(1, 0, 0) ] Texture(brick.bmp)\nend\n",
         LotCarry::SCOPE_STACK, "", 2, 30},
    };
    for (const Case& c : cases) {
        Parsed parsed(c.text);
        ASSERT_EQ(parsed.status, PARSE_OK) << c.what;
        const LotCarry carry = lotCarry(parsed.grammar);
        EXPECT_EQ(carry.kind, c.kind) << c.what;
        EXPECT_EQ(carry.variable, c.variable) << c.what;
        EXPECT_EQ(carry.at.line, c.line) << c.what;
        EXPECT_EQ(carry.at.column, c.column) << c.what;
    }
    // The sample grammars use variables only within a lot: they shard.
    for (const char* sample : {"example", "facade", "townhouse"}) {
        testing::internal::CaptureStdout();
        loadGrammar(std::string(SOURCE_DIR "/grammars/") + sample + ".grammar");
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(lotCarry(loadedGrammar)) << sample << ": " << lotCarry(loadedGrammar).reason();
    }
    clearGrammar();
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

namespace {

// What deriving a 7 by 5 city with deriveLots shows: each lot's digest as it
// is handed on, between the notes the derivation printed, then the rule
// statistics, the variables, the scope stack and the generator it leaves.
std::string cityOnThreads(int threads, bool rulesOn, const std::vector<std::string>& names)
{
    startEngine(5);
    decisionRulesEnabled = rulesOn;
    scopeValue("flag") = 0;
    RuleStatistics statistics;
    statistics.start(loadedGrammar, "g", "city");
    ruleStatistics = &statistics;
    testing::internal::CaptureStdout();
    deriveLots(loadedGrammar, 1234, defaultDerivationState(), LotSequence{{7, 5}}, threads, [](Building& b) {
        std::cout << "lot " << b.lot[0] << " " << b.lot[1] << " " << digestText(componentDigest(b.components))
                  << "\n";
    });
    printRuleStatistics(statistics);
    std::string out = testing::internal::GetCapturedStdout();
    ruleStatistics = nullptr;
    out += "variables " + std::to_string(ScopeVariables.size());
    for (const std::string& name : names)
        out += " " + name + "=" + std::to_string(scopeValue(name.c_str()));
    out += "\nscope stack " + std::to_string(scopeStack.size()) + ", generator " + std::to_string(currentSeed());
    return out;
}

}  // namespace

// Lots derived on several threads are the lots of one thread, handed on in
// the same order with the same lines between them, and leave the same
// state behind; a grammar whose lots depend on earlier lots is derived in
// order whatever the thread count.
TEST_F(CityTest, AnyNumberOfThreadsMakesTheCityOfOne)
{
    struct Case {
        std::string what;
        std::string grammar;  // a file, or the text of one
        bool rules;           // decision rules that reject every draw: a note per lot
    };
    std::vector<Case> cases;
    for (const auto& entry : std::filesystem::directory_iterator(SOURCE_DIR "/grammars"))
        if (entry.path().extension() == ".grammar")
            cases.push_back({entry.path().filename().string(), entry.path().string(), false});
    cases.push_back({"townhouse, rules on", TOWNHOUSE, true});
    cases.push_back({"variables assigned in some lots, one back to its value before the city",
                     "1: lot : Scope.px < 0 -> Assign(low, Scope.px) Assign(flag, 1)\n"
                     "2: lot : Scope.px > 0 -> Assign(flag, 0)\n"
                     "3: lot -> Assign(last, Scope.pz) Assign(seen, unset + 1) Texture(brick.bmp)\nend\n",
                     false});
    cases.push_back({"a counter carried from lot to lot",
                     "1: lot -> Assign(n, n + 1) Translate(0, n, 0) Texture(brick.bmp)\nend\n", false});
    cases.push_back({"scopes left saved", "1: lot -> [ Texture(brick.bmp)\nend\n", false});
    const std::vector<std::string> names = {"low", "flag", "last", "seen", "unset", "n", "Scope.px", "Scope.index"};
    for (const Case& c : cases) {
        if (c.grammar.find('\n') == std::string::npos) {
            testing::internal::CaptureStdout();
            loadGrammar(c.grammar);
            testing::internal::GetCapturedStdout();
        } else {
            load(c.grammar);
        }
        ASSERT_GT(loadedGrammar.ruleCount, 0) << c.what;
        decisionRules.clear();
        if (c.rules)
            decisionRules = {DecisionRule{{}, '-'}};
        std::string one;
        for (int threads = 1; threads <= 4; ++threads) {
            const std::string run = cityOnThreads(threads, c.rules, names);
            if (threads == 1)
                one = run;
            else
                EXPECT_EQ(run, one) << c.what << " on " << threads << " threads";
        }
        if (c.rules)
            EXPECT_NE(one.find("Decision rules rejected every redraw at "), std::string::npos) << one;
    }
}

namespace {

// Each lot's line as `generate --digests` prints it, by row-major index,
// from a process as it starts.
std::map<long, std::string> lotLines(int threads, const LotSequence& lots)
{
    startEngine(5);
    derivationLimits.rewrites = 20000;
    derivationLimits.components = 20000;
    std::map<long, std::string> lines;
    testing::internal::CaptureStdout();
    deriveLots(loadedGrammar, 1234, defaultDerivationState(), lots, threads, [&](Building& b) {
        lines[static_cast<long>(b.lot[0]) * lots.grid.height + b.lot[1]] =
            std::to_string(b.components.size()) + " components, digest " +
            digestText(componentDigest(b.components));
    });
    testing::internal::GetCapturedStdout();
    return lines;
}

// The same for the lots of the OpenStreetMap fixture's 17 footprints
// numbered first, first + step, ..., by number.
std::map<long, std::string> footprintLines(int threads, long first, long step)
{
    startEngine(5);
    derivationLimits.rewrites = 20000;
    derivationLimits.components = 20000;
    FootprintFile file;
    std::string refusal;
    EXPECT_TRUE(file.open(SOURCE_DIR "/tests/fixtures/osm/somes.pbf", refusal)) << refusal;
    std::map<long, std::string> lines;
    testing::internal::CaptureStdout();
    LotStream stream(loadedGrammar, 1234, defaultDerivationState(), threads, file.features(), [&](Building& b) {
        lines[b.lot[0]] = std::to_string(b.components.size()) + " components, digest " +
                          digestText(componentDigest(b.components));
    });
    file.read(first, step, [&](Footprint& footprint) { stream.add(footprint); }, [](const std::string&) {});
    stream.finish();
    testing::internal::GetCapturedStdout();
    return lines;
}

}  // namespace

// Every grammar the samples, the tests and the fuzz seeds hold makes the
// same lots on 1, 2 and 4 threads, and, where its lots carry nothing, the
// same lots in three shards as in one run.
TEST_F(CityTest, EveryGrammarMakesTheSameLotsOnAnyThreadCountAndInShards)
{
    const CityGrid grid{4, 3};
    for (const std::filesystem::path& file : everyGrammarFile()) {
        testing::internal::CaptureStdout();
        const bool loaded = loadGrammar(file.string());
        testing::internal::GetCapturedStdout();
        if (!loaded)
            continue;
        const std::map<long, std::string> whole = lotLines(1, LotSequence{grid});
        ASSERT_EQ(whole.size(), static_cast<std::size_t>(grid.lots())) << file;
        for (int threads : {2, 4})
            EXPECT_EQ(lotLines(threads, LotSequence{grid}), whole) << file << " on " << threads << " threads";
        const std::map<long, std::string> footprints = footprintLines(1, 0, 1);
        ASSERT_EQ(footprints.size(), 17u) << file;
        for (int threads : {2, 4})
            EXPECT_EQ(footprintLines(threads, 0, 1), footprints) << file << " on footprints on " << threads << " threads";
        if (lotCarry(loadedGrammar))
            continue;
        std::map<long, std::string> shards, footprintShards;
        for (long k = 0; k < 3; ++k) {
            for (const auto& [index, line] : lotLines(2, LotSequence{grid, k, 3}))
                shards[index] = line;
            for (const auto& [index, line] : footprintLines(2, k, 3))
                footprintShards[index] = line;
        }
        EXPECT_EQ(shards, whole) << file << " in shards";
        EXPECT_EQ(footprintShards, footprints) << file << " on footprints in shards";
    }
}

// Digests of what the sample grammars make, pinned: a change to the engine
// that alters any bit of any component of a building or a city (symbol,
// texture, scope, learning slots, the order of the components) fails here.
#include "engine/digest.h"

#include "engine_fixtures.h"

#include <string>

namespace {

struct Pin {
    const char* grammar;  // under grammars/
    char key;             // ' ' one building, 'c' the city
    bool learning;
    bool decisionRules;   // with a rule that rejects low draws at site 1
    const char* digest;   // of the buildings' components in order
};

const Pin PINS[] = {
    {"example", ' ', true, false, "8d5d207fddac283d"},
    {"example", 'c', true, false, "debf581950add3ee"},
    {"townhouse", ' ', true, false, "c1367b9b84631099"},
    {"townhouse", 'c', true, false, "d1e6cd4200159ace"},
    {"townhouse", 'c', false, false, "83d5cd1cd985d800"},
    {"townhouse", 'c', true, true, "61fabd196ad33784"},
    {"facade", ' ', true, false, "951c617543ff3378"},
    {"facade", 'c', true, false, "f62418da9cf18589"},
};

class DerivationDigests : public EngineTest {};

}  // namespace

TEST_F(DerivationDigests, SampleGrammarsMakeWhatTheyMadeBefore)
{
    for (const Pin& pin : PINS) {
        SetUp();
        testing::internal::CaptureStdout();
        loadGrammar(std::string(SOURCE_DIR "/grammars/") + pin.grammar + ".grammar");
        learningEnabled = pin.learning;
        if (pin.decisionRules) {
            decisionRules = {DecisionRule{{DecisionSet{1, ">=", 3.1f}}, '+'}, DecisionRule{{}, '-'}};
            decisionRulesEnabled = true;
        }
        seedRandom(7);
        keyCommand(pin.key, 0, 0);
        testing::internal::GetCapturedStdout();
        uint64_t whole = DIGEST_START;
        for (const Building& building : buildings)
            whole = componentDigest(building.components, whole);
        EXPECT_EQ(digestText(whole), pin.digest)
            << pin.grammar << " key '" << pin.key << "' learning " << pin.learning << " rules "
            << pin.decisionRules;
    }
}

// Digests of what the sample grammars make, pinned: a change to the engine
// that alters any bit of any component of a building or a city (symbol,
// texture, scope, learning slots, the order of the components) fails here.
#include "scene/digest.h"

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
    {"example", ' ', true, false, "f3bfe251eb34bf97"},
    {"example", 'c', true, false, "921864a23775bb9a"},
    {"townhouse", ' ', true, false, "23591d53e041e803"},
    {"townhouse", 'c', true, false, "2e016587aac36ada"},
    {"townhouse", 'c', false, false, "e566d33500e72e30"},
    {"townhouse", 'c', true, true, "021274795a05271c"},
    {"facade", ' ', true, false, "4344124318a3d3c6"},
    {"facade", 'c', true, false, "8d6d4d2865aa6501"},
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

// The grammar check: every kind of warning with its place, the exit status
// of `marrowick check`, the sample grammars clean, and warnings that follow
// the listing of a load without changing it.
#include "engine/asset_library.h"
#include "engine/derivation.h"
#include "scene/image_file.h"
#include "engine_fixtures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Built by joining string literals, so SOURCE_DIR must expand to a string literal; the fixture
// grammars and the textures folder are found under this prefix.
const std::string FIXTURES = SOURCE_DIR "/tests/fixtures/";

// Expected messages embed textureFolder verbatim, trailing slash included, so this string and the
// messages the tests build from it must stay in step; imageProblem is the hook the check uses to
// say why a texture file cannot be read.
CheckOptions fixtureOptions()
{
    CheckOptions options;
    options.textureFolder = FIXTURES + "textures/";
    options.imageProblem = imageProblem;
    return options;
}

// Runs the whole file check with stdout captured and returns what it printed; the exit status
// comes back through the out parameter: 0 for no warnings, 1 for warnings and 2 for a file that
// does not load, as the tests below expect.
std::string checkOutput(const std::string& path, const CheckOptions& options, int& status)
{
    testing::internal::CaptureStdout();
    status = checkGrammarFile(path, options);
    return testing::internal::GetCapturedStdout();
}

// The messages of the given kinds that the check gives for a grammar text,
// in file order.
std::vector<std::string> messages(const std::string& text, std::vector<WarningKind> kinds)
{
    // No stray characters are passed to checkGrammar here, unlike the full fixture test, so only
    // warnings drawn from the parsed grammar itself can come back.
    Parsed parsed(text);
    std::vector<std::string> result;
    // Filtering keeps the check's own order, and each test asks only for its kinds, so extra
    // warnings such as a shape with no rule never disturb the expected list.
    for (const GrammarWarning& w : checkGrammar(parsed.grammar, fixtureOptions()))
        if (std::find(kinds.begin(), kinds.end(), w.kind) != kinds.end())
            result.push_back(w.message);
    return result;
}

using Check = EngineTest;

// The fixture is written to raise every warning kind once, and the test checks the printed report
// first and then the same warnings as data.
TEST_F(Check, EveryKindOfWarningWithItsPlace)
{
    const std::string path = FIXTURES + "warnings.grammar";
    int status = -1;
    const std::string printed = checkOutput(path, fixtureOptions(), status);
    EXPECT_EQ(status, 1);
    // rfind starts at size − 2 to skip the final newline and land on the newline before the last
    // line, so the substring is only the summary line, for example "…/warnings.grammar: 11
    // warnings\n".
    EXPECT_EQ(printed.substr(printed.rfind('\n', printed.size() - 2) + 1), path + ": 11 warnings\n");
    // Each warning: the located line, then the source line and the caret.
    EXPECT_NE(printed.find(path + ":1:11: warning: Size has 2 parameters but takes 3 (x, y, z)\n"
                                  "  1: 1: lot -> Size(20, 12) { mass }\n"
                                  "               ^\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("^\n'Scope.sX' is not a scope variable; did you mean 'Scope.sx'?\n" + path + ":11:"),
              std::string::npos)
        << printed;

    // The file is read again by hand so that the warnings can be compared as data and the stray
    // characters collected while scanning can be handed to the check.
    Grammar grammar{};
    std::vector<std::string> lines;
    std::vector<StrayCharacter> strays;
    // Learning slots are numbered on from what earlier loads took (see the test of earlier loads
    // below), so the counter is reset for the expected "slot 20" to hold.
    attributeCount = 0;
    testing::internal::CaptureStdout();  // the scanner echoes the stray character
    const bool read = readGrammarFile(path, grammar, lines, strays);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(read);
    const std::vector<GrammarWarning> warnings = checkGrammar(grammar, fixtureOptions(), strays);
    struct Expected {
        WarningKind kind;
        int line, column;
        std::string message;
    };
    const std::string folder = fixtureOptions().textureFolder;
    const Expected expected[] = {
        {WarningKind::Parameters, 1, 11, "Size has 2 parameters but takes 3 (x, y, z)"},
        {WarningKind::ProbabilitiesAbove, 3, 82,
         "the probabilities of 'facade' sum to 1.2, above 1: alternative 2 is chosen with 0.5 instead of 0.7"},
        {WarningKind::MissingTexture, 4, 22,
         "texture 'brik.bmp' is not in " + folder + ": the shape is drawn untextured"},
        {WarningKind::StrayCharacter, 4, 32, "stray character '$' is ignored"},
        {WarningKind::UnreadableTexture, 5, 21,
         "texture " + folder + "broken.bmp cannot be read as an image (it is not an image): the shape is drawn untextured"},
        {WarningKind::ProbabilitiesBelow, 5, 64,
         "the probabilities of 'upper' sum to 0.6, below 1: the other 40% of draws choose nothing and "
         "delete the shape"},
        {WarningKind::SymbolWithoutRule, 6, 19,
         "'pane' is made here but has no rule and no texture: it will be drawn as a plain brick box"},
        {WarningKind::IgnoredAlternatives, 6, 50,
         "the first alternative of 'bay' has no probability, so the rule always runs it: this alternative "
         "never runs"},
        {WarningKind::UnmadeSymbol, 7, 4,
         "rule for 'tower' never applies: no rule makes a 'tower' shape, and it is not lot"},
        {WarningKind::UnknownVariable, 8, 26, "'Scope.sX' is no Scope variable and nothing assigns it: it reads 0"},
        {WarningKind::LearningSlots, 11, 24,
         "shapes have 20 learning slots, but this random choice takes slot 20 (and 1 more after it): learning "
         "will not see them"},
    };
    // Asserted rather than expected, so the loop below never indexes past the end of the expected
    // array.
    ASSERT_EQ(warnings.size(), std::size(expected));
    for (size_t i = 0; i < warnings.size(); ++i) {
        EXPECT_EQ(warnings[i].kind, expected[i].kind) << i;
        EXPECT_EQ(warnings[i].at.line, expected[i].line) << i;
        EXPECT_EQ(warnings[i].at.column, expected[i].column) << i;
        EXPECT_EQ(warnings[i].message, expected[i].message) << i;
    }
    // The grammar was read here rather than through a load, so the test releases each rule itself.
    for (int i = 0; i < grammar.ruleCount; ++i)
        releaseRule(grammar.rules[i]);
}

// Uses the real textures and assets folders with assetProblem, so Model names in the samples are
// checked against real files too.
TEST_F(Check, SampleGrammarsAreClean)
{
    CheckOptions options;
    options.textureFolder = SOURCE_DIR "/textures/";
    options.assetFolder = SOURCE_DIR "/assets/";
    options.assetProblem = assetProblem;
    int samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SOURCE_DIR "/grammars")) {
        if (entry.path().extension() != ".grammar")
            continue;
        ++samples;
        // Reset for each sample, because slots taken by the previous sample's load would otherwise
        // push later samples into LearningSlots warnings.
        attributeCount = 0;
        int status = -1;
        const std::string path = entry.path().string();
        EXPECT_EQ(checkOutput(path, options, status), path + ": no warnings\n");
        EXPECT_EQ(status, 0) << path;
    }
    // Guards against a passing run that found no sample grammars at all.
    EXPECT_GE(samples, 2);
}

TEST_F(Check, FilesThatDoNotLoadAreStatusTwo)
{
    int status = -1;
    EXPECT_EQ(checkOutput("/nonexistent/x.grammar", fixtureOptions(), status),
              "File not found.\nCannot read /nonexistent/x.grammar: there is no such file\n");
    EXPECT_EQ(status, 2);
    // Column 17 is the '2' in "Size(~1 2)": counting "1: a -> Size(~1 2)", character 17 is the
    // second number, which arrives where the parser expects no number.
    TempFile broken("1: a -> Size(~1 2) end");
    const std::string printed = checkOutput(broken.path(), fixtureOptions(), status);
    EXPECT_EQ(status, 2);
    // The check prints no "!!" line: only what is wrong.
    EXPECT_EQ(printed.rfind("syntax error\nError in parsing\n" + broken.path() + ":1:17: unexpected number", 0), 0u)
        << printed;
}

// Each case's grammar is a single text, and its expected messages are in file order. Parts without
// names, too few parameters and unusable names are all reported under the Parameters kind.
TEST_F(Check, OperationsWithTheWrongParametersOrNames)
{
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"1: lot -> Translate(1, 2) Size(1, 2, 3, 4) RX end",
         {"Translate has 2 parameters but takes 3 (x, y, z)", "Size has 4 parameters but takes 3 (x, y, z)",
          "RX has 0 parameters but takes 1 (an angle)"}},
        {"1: lot -> Subdiv(X, 1^, 1^, 1^) { a | b } 2: a -> Subdiv(Z, 1^) { c | d } 3: b -> Subdiv(X) "
         "4: c -> Model 5: d -> Model end",
         {"Subdiv makes 3 parts but names 2: the last part has no name and will be drawn as a plain brick box",
          "Subdiv makes 1 part: the names from here on are never used",
          "Subdiv has 1 parameter but takes at least 2 (an axis and the part sizes)"}},
        {"1: lot -> Repeat(x, 2) { a } 2: a -> Comp(sides) { b } 3: b -> Repeat(Y, 1) end",
         {"Repeat needs the axis X, Y or Z here: anything else splits along X",
          "Comp does nothing unless its parameter is sidefaces: the shape disappears",
          "Repeat names no shape in braces: its tiles have no name and will be drawn as plain brick boxes"}},
        {"1: lot -> Texture(window.bmp) { a } rand(1, 2) Translate(Size(1), rand, 0) { b | c } end",
         {"Texture makes no shape named in braces: the textured shape is 'terminal', these names are ignored",
          "rand does nothing as an action: write it inside a parameter",
          "Size inside a parameter gives 0: only rand gives a value",
          "rand has 0 parameters but takes 2 (low, high)",
          "Translate makes no shape named in braces: these names are ignored"}},
        {"1: lot -> Assign(2, 3) Replace(a, b) Texture(window.bmp, 1, 2) Model(door.obj, 1) Model(3) end",
         {"Assign needs a variable name here", "Replace has 2 parameters but takes 1 (a shape name)",
          "Texture has 3 parameters but takes 1 or 2 (an image name and, to spread it, any second value)",
          "Model has 2 parameters but takes 0 or 1 (an asset file name)",
          "Model needs an asset file name here: without one it does nothing"}},
        // Clean: every operation as it should be written.
        {"1: lot -> [ Size(1^, 10, 1^) { m } ] Assign(h, rand(1, 2)) Translate(h, 0, 0) 2: m -> "
         "Comp(sidefaces) { f } 3: f -> Subdiv(Y, 1, 1^) { g | empty } RY(90) 4: g -> Repeat(X, 2) { t } "
         "5: t -> Replace(u) 6: u -> Texture(window.bmp, 1) 7: finished -> Model(anything) end",
         {}},
    };
    // Only Parameters warnings are kept; the made-up shape names such as a, b and t have no rules
    // and would otherwise add other warnings.
    for (const Case& c : cases)
        EXPECT_EQ(messages(c.text, {WarningKind::Parameters}), c.messages) << c.text;
}

// A Subdiv whose fixed parts overrun a shape whose size the file fixes, as
// the sizes run from the lot through Size, faces, tiles and splits; nothing
// is said where a draw, or a requirement the check cannot tell, decides.
TEST_F(Check, SplitsThatOverrunAShapeOfKnownSize)
{
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    };
    // First case: 6 + 6 = 12 overruns the 10 that Size gives along X. Fourth case: the rule
    // requiring Scope.sx > 12 cannot run on a shape 10 wide, so its 12 is not reported; 4 + 4 = 8
    // fits, and c's Subdiv(Y, 1, 2) uses exactly its height of 3. Fifth case: a rand size or a
    // Scope.px requirement decides, so nothing is said.
    const Case cases[] = {
        {"1: lot -> Size(10, 4, 6) { a } 2: a -> Subdiv(X, 6, 1^, 6) { b | c | b } end",
         {"Subdiv's fixed parts add up to 12, more than the 10 that 'a' has along X: they are scaled down to fit, "
          "and the relative parts get nothing"}},
        {"1: lot -> Size(10, 3, 1^) Comp(front: f) 2: f -> Repeat(X, 4.4) { t } "
         "3: t -> Subdiv(X, 1^, 0.4, 0.8, 0.4, 1^) { w | a | b | a | w } end",
         {"Subdiv's fixed parts add up to 1.6, more than the 1.2 that 't' has along X: they are scaled down to "
          "fit, and the relative parts get nothing"}},
        {"1: lot -> Size(4, 2, 6) Comp(side: f) 2: f : Scope.ry = 90 -> Subdiv(X, 5, 5) { a | b } "
         "3: f : Scope.sx < 5 -> Subdiv(Y, 1, 1) { a | b } end",
         {"Subdiv's fixed parts add up to 10, more than the 6 that 'f' has along X: they are scaled down to fit"}},
        {"1: lot -> Size(10, 3, 3) { a } 2: a : Scope.sx > 12 -> Subdiv(X, 6, 6, 1^) { b | c | d } "
         "3: a -> Subdiv(X, 4, 1^, 4) { b | c | d } 4: c -> Subdiv(Y, 1, 2) { e | f } end",
         {}},
        {"1: lot -> Size(rand(1, 2), 3, 3) { a } 2: a -> Subdiv(X, 6, 1^) { b | c } "
         "3: a -> Subdiv(Y, rand(4, 5), 1^) { b | c } 4: a : Scope.px > 1 -> Subdiv(Z, 9) { b } end",
         {}},
    };
    // Filtered to OverfullSplit, so unnamed or ruleless parts in these grammars add nothing.
    for (const Case& c : cases)
        EXPECT_EQ(messages(c.text, {WarningKind::OverfullSplit}), c.messages) << c.text;
}

TEST_F(Check, CompSelectorsThatGetNoFace)
{
    // The common middle of every message; the selectors that claimed the faces first are named
    // after it.
    const std::string rule = "each face goes to the first selector that names it, and ";
    const struct {
        const char* comp;
        std::vector<std::string> messages;
    } cases[] = {
        {"Comp(side: wall, front: facade)", {"'front' gets no face: " + rule + "'side' before it takes front"}},
        {"Comp(front: a, front: b)", {"'front' gets no face: " + rule + "'front' before it takes front"}},
        {"Comp(side: w, top: r, bottom: f, all: x)",
         {"'all' gets no face: " + rule + "'side', 'top' and 'bottom' before it take all its faces"}},
        {"Comp(front: door, right: shop, side: a | b | c | d)",
         {"'a' gets no face: " + rule + "'front' before it takes front",
          "'c' gets no face: " + rule + "'right' before it takes right"}},
        // One name for the faces left, and empty to leave one out: as meant.
        {"Comp(front: door, side: wall, top: roof)", {}},
        {"Comp(top: empty, all: x)", {}},
    };
    // Comp selector warnings are reported under the Parameters kind.
    for (const auto& c : cases)
        EXPECT_EQ(messages(std::string("1: lot -> ") + c.comp + " end", {WarningKind::Parameters}), c.messages)
            << c.comp;
}

// Constant expressions are evaluated before the range test, so 80 + 10 is reported as 90; angles
// that depend on scope or rand are left alone.
TEST_F(Check, RoofAnglesOutsideWhatARoofTakes)
{
    const struct {
        const char* roof;
        std::vector<std::string> messages;
    } cases[] = {
        {"Roof(gable, 95)", {"Roof's angle 95 is outside 0 to 89 degrees: the roof is made at 89"}},
        {"Roof(shed, 80 + 10) { r }", {"Roof's angle 90 is outside 0 to 89 degrees: the roof is made at 89"}},
        {"Roof(hip, -10, 1)", {"Roof's angle -10 is outside 0 to 89 degrees: the roof is made at 0, flat"}},
        // In range, or known only as the derivation runs.
        {"Roof(gable, 89) Roof(hip, 0) Roof(shed, Scope.sx * 10) Roof(pyramid, rand(80, 100))", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messages(std::string("1: lot -> ") + c.roof + " end", {WarningKind::Parameters}), c.messages)
            << c.roof;
}

// A Texture or Model whose parameter is no name: one warning that names
// what the engine takes (the first name written), as the derivation does.
TEST_F(Check, TextureAndModelNamesThatAreNoNames)
{
    // fixtureOptions sets no asset folder, and the test expects the check to report assets as the
    // absolute path of "assets/" under the working directory.
    const std::string textures = FIXTURES + "textures/", assets = std::filesystem::absolute("assets/").string();
    // Shared wording for a name with '-' in it, which parses as a subtraction: "my-wall.bmp" reads
    // as my − wall.bmp, so the first name, "my", is what the shape takes.
    const std::string subtraction = " reads as a subtraction, not an image name: a name holds letters, digits, "
                                    "'_' and '.' (rename the image, say to ";
    const struct {
        std::string action;
        std::string taken;  // the texture or asset the shape gets
        std::string message;
    } cases[] = {
        {"Texture(my-wall.bmp)", "my",
         "'my-wall.bmp'" + subtraction + "my_wall.bmp): the shape takes the image 'my', which is not in " + textures
             + ": it is drawn untextured"},
        {"Texture(old-red-wall.bmp)", "old",
         "'old-red-wall.bmp'" + subtraction + "old_red_wall.bmp): the shape takes the image 'old', which is not in "
             + textures + ": it is drawn untextured"},
        {"Texture(window.bmp - 1)", "window.bmp",
         "Texture takes an image name, not an expression: the shape takes the image 'window.bmp'"},
        {"Texture(broken.bmp * 2)", "broken.bmp",
         "Texture takes an image name, not an expression: the shape takes the image 'broken.bmp', which cannot be "
         "read as an image (it is not an image): it is drawn untextured"},
        {"Texture(3)", "", "Texture has no image name: the shape is drawn with brick.bmp"},
        {"Model(my-window.glb)", "my",
         "'my-window.glb' reads as a subtraction, not an asset name: a name holds letters, digits, '_' and '.' "
         "(rename the asset, say to my_window.glb): the shape takes the asset 'my', which is not in " + assets
             + ": it is drawn as its plain box"},
        {"Model(2 * door.obj)", "",
         "Model needs an asset file name here: without one it does nothing"},
    };
    // Each action must give exactly one message, and deriving a lot must then show that the
    // message names what the shape really gets.
    for (const auto& c : cases) {
        Parsed parsed("1: lot -> " + c.action + " end");
        std::vector<std::string> said;
        for (const GrammarWarning& w : checkGrammar(parsed.grammar, fixtureOptions()))
            said.push_back(w.message);
        EXPECT_EQ(said, std::vector<std::string>{c.message}) << c.action;
        const std::vector<BuildingComponent> made = derive(parsed.grammar, makeLot(0, 0, 0));
        // Texture cases make one component whose texture is the taken name, empty for Texture(3).
        // Model cases make one component when a name is taken, and none when Model has no name and
        // does nothing.
        if (c.action.rfind("Texture", 0) == 0) {
            ASSERT_EQ(made.size(), 1u) << c.action;
            EXPECT_EQ(made[0].texture.str(), c.taken) << c.action;
        } else {
            EXPECT_EQ(made.size(), c.taken.empty() ? 0u : 1u) << c.action;
        }
    }
}

TEST_F(Check, Probabilities)
{
    struct Case {
        const char* rule;
        std::vector<std::string> messages;
    };
    // Worked sums: 0.3 + 0.5 + 0.2 = 1 and 0.9 + 0.1 = 1 are clean. With 1, 0.5, 0.5 the first
    // takes every draw. With 0.8, 0.4, 0.5 the second gets 1 − 0.8 = 0.2 and the third nothing. A
    // first alternative with no probability always runs.
    const Case cases[] = {
        {"1: lot -> Size : 0.3 -> Comp : 0.5 -> RX : 0.2 end", {}},
        {"1: lot -> Size : 0.9 -> Comp : 0.1 end", {}},
        {"1: lot -> Size : 0.2 -> Comp : 0.2 -> RX : 0.2 end",
         {"the probabilities of 'lot' sum to 0.6, below 1: the other 40% of draws choose nothing and delete the "
          "shape"}},
        {"1: lot -> Size : 1 -> Comp : 0.5 -> RX : 0.5 end",
         {"the probabilities of 'lot' sum to 2, above 1: alternatives 2 to 3 can never be chosen"}},
        {"1: lot -> Size : 0.8 -> Comp : 0.4 -> RX : 0.5 end",
         {"the probabilities of 'lot' sum to 1.7, above 1: alternative 2 is chosen with 0.2 instead of 0.4, and "
          "alternative 3 can never be chosen"}},
        {"1: lot -> Size -> Comp : 0.5 -> RX : 0.5 end",
         {"the first alternative of 'lot' has no probability, so the rule always runs it: this one and the "
          "later alternatives never run"}},
    };
    // All three probability kinds are kept, since one rule can raise any of them.
    for (const Case& c : cases)
        EXPECT_EQ(messages(c.rule, {WarningKind::ProbabilitiesAbove, WarningKind::ProbabilitiesBelow,
                                    WarningKind::IgnoredAlternatives}),
                  c.messages)
            << c.rule;
}

TEST_F(Check, LearningSlotsTakenByEarlierLoads)
{
    // Earlier loads took slots 0 to 17, so the grammar's three random choices (two rands and one
    // probability choice) take 18, 19 and 20, and slot 20 is past the 20 slots.
    attributeCount = 18;
    EXPECT_EQ(messages("1: lot -> Size(rand(1, 2), rand(1, 2), 1) : 0.5 -> Comp : 0.5 end",
                       {WarningKind::LearningSlots}),
              std::vector<std::string>{
                  "shapes have 20 learning slots, but this random choice takes slot 20: learning will not see it; "
                  "the grammar has only 3, but earlier loads took the first slots: restart the program to "
                  "number from 0"});
}

TEST_F(Check, WarningsFollowTheListingAndChangeNothing)
{
    TempFile file("1: lot -> Size(1, 2) { mass }\nend\n");
    testing::internal::CaptureStdout();
    // The unchecked listing is captured first, so the checked output can be compared as this same
    // text with the warnings appended.
    loadGrammar(file.path());
    const std::string plain = testing::internal::GetCapturedStdout();

    const CheckOptions options = fixtureOptions();
    // The load runs the check only while this points at options; it points at a local, so it is
    // meant for this load only.
    checkAfterLoad = &options;
    attributeCount = 0;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(loadGrammar(file.path()));
    const std::string checked = testing::internal::GetCapturedStdout();
    // The caret indent is the five-character "  1: " prefix plus column − 1: 15 spaces for column
    // 11 and 28 for column 24.
    EXPECT_EQ(checked, plain + file.path() + ":1:11: warning: Size has 2 parameters but takes 3 (x, y, z)\n"
                                             "  1: 1: lot -> Size(1, 2) { mass }\n"
                                             "               ^\n"
                       + file.path() + ":1:24: warning: 'mass' is made here but has no rule and no texture: "
                                       "it will be drawn as a plain brick box\n"
                                       "  1: 1: lot -> Size(1, 2) { mass }\n"
                                       "                            ^\n");
    // The warnings leave the grammar unchanged: Size keeps the 2 parameters it was written with,
    // and nothing is added for 'mass'.
    ASSERT_EQ(loadedGrammar.ruleCount, 1);
    EXPECT_EQ(loadedGrammar.rules[0].actionLists->lists[0].actions[0].NumParams, 2);
}

}  // namespace

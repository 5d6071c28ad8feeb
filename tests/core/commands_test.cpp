/*
 * Exercises the single-key commands through keyCommand, checking both the exact text each key
 * prints and what it leaves in the shared engine state: the buildings, the view flags, the gallery
 * and the learning file out.arff. The fixture's press helper wraps one key press in a stdout
 * capture, so an empty result means the key printed nothing. Tests that change globals such as
 * zoomMode, calls or the installed key handlers set them back before returning, because later
 * tests read the same globals. Tests that touch files run inside a WorkingFolder, so out.arff and
 * the grammar files are written in a scratch directory.
 */
#include "session/commands.h"

#include "session/view_state.h"
#include "session/grammar_file.h"
#include "engine_fixtures.h"

#include <sstream>
#include <sys/stat.h>

namespace {

class CommandsTest : public EngineTest {
protected:
    // Sends one key to keyCommand with both other arguments zero and returns everything the key
    // printed. A second capture cannot be started while this one is open, so press is never nested
    // inside another CaptureStdout.
    std::string press(char key)
    {
        ::testing::internal::CaptureStdout();
        keyCommand(key, 0, 0);
        return ::testing::internal::GetCapturedStdout();
    }
};

// text is prefix, a decimal number, suffix.
bool hasNumberBetween(const std::string& text, const std::string& prefix, const std::string& suffix)
{
    // Requires the text to be strictly longer than prefix plus suffix, so the number part has at
    // least one character. For example, "Generated components: 1 in 0.42 ms\n" with the prefix
    // "Generated components: 1 in " and the suffix " ms\n" leaves "0.42".
    if (text.size() <= prefix.size() + suffix.size() || text.compare(0, prefix.size(), prefix) != 0
        || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string number = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    // Only the characters of the number are checked, not its form; the set allows exponent
    // notation such as 1e-07.
    return number.find_first_not_of("0123456789.e+-") == std::string::npos;
}

// Counts how often countCall runs once it is installed as a key handler. Tests reset it to zero
// first, since it persists between tests.
int calls = 0;
void countCall() { ++calls; }

}  // namespace

TEST_F(CommandsTest, SpaceGeneratesOneBuildingAndPrintsItsTiming)
{
    // No grammar: the axiom alone, a flat 20 by 20 lot at the origin.
    const std::string out = press(' ');
    // The timing changes from run to run, so only the shape of the line is checked.
    EXPECT_TRUE(hasNumberBetween(out, "Generated components: 1 in ", " ms\n")) << out;
    ASSERT_EQ(buildings.size(), 1u);
    ASSERT_EQ(buildings[0].components.size(), 1u);
    // The tower test below sets index 4 with a height of 30; here the lot spans 20 in both ground
    // directions and has no height.
    const float bounds[6] = {0, 0, 0, 20, 0, 20};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(buildings[0].bounds[k], bounds[k]);
}

TEST_F(CommandsTest, CityDerivesThirtySixLotsInIMajorOrder)
{
    // A building already shown before 'c' is pressed must be replaced, not kept: the count below
    // is 36, not 37.
    buildings.emplace_back(std::vector<BuildingComponent>{});
    const std::string out = press('c');
    EXPECT_TRUE(hasNumberBetween(out, "Generating city...\nGenerated 36 components in ", "\n")) << out;
    ASSERT_EQ(buildings.size(), 36u);
    // Six lots per axis, 35 apart from -70: -70 + 35 * 5 = 105.
    const float at[6] = {-70, -35, 0, 35, 70, 105};  // lot origins along x and along z
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            // Building i * 6 + j has x from i and z from j, so x changes slowest through the list.
            const BuildingComponent& lot = buildings[i * 6 + j].components.at(0);
            EXPECT_EQ(lot.position[0], at[i]) << i << " " << j;
            EXPECT_EQ(lot.position[1], 0) << i << " " << j;
            EXPECT_EQ(lot.position[2], at[j]) << i << " " << j;
            EXPECT_EQ(lot.symbol, "lot");
        }
}

TEST_F(CommandsTest, ViewKeysFlipFlagsAndKeysWithoutARowDoNothing)
{
    struct Case {
        char key;
        bool* flag;
    } toggles[] = {{'1', &texturesOn}, {'2', &lightsOn}, {'l', &linesOn}};
    // Each toggle is pressed twice, so the flag ends as it began and later cases see the original
    // values.
    for (const Case& c : toggles) {
        const bool before = *c.flag;
        EXPECT_EQ(press(c.key), "");
        EXPECT_EQ(*c.flag, !before) << c.key;
        press(c.key);
        EXPECT_EQ(*c.flag, before) << c.key;
    }
    viewRotX = 12;
    viewRotY = -40;
    viewZoom = 2;
    press('r');
    EXPECT_EQ(viewRotX, 0);
    EXPECT_EQ(viewRotY, 0);
    EXPECT_EQ(viewZoom, 0);
    press('z');
    EXPECT_TRUE(zoomMode);
    // 'z' only sets zoomMode, so the test clears it by hand.
    zoomMode = false;

    const bool flags[3] = {texturesOn, lightsOn, linesOn};
    // Keys with no command, including NUL and DEL, print nothing, create no building and leave the
    // three flags as they were saved above.
    for (char key : {'x', 'S', '\0', '\x7f'}) {
        EXPECT_EQ(press(key), "");
        EXPECT_TRUE(buildings.empty());
    }
    EXPECT_EQ(flags[0], texturesOn);
    EXPECT_EQ(flags[1], lightsOn);
    EXPECT_EQ(flags[2], linesOn);
}

TEST_F(CommandsTest, GraphicsCardKeysRunWhatTheApplicationInstalled)
{
    calls = 0;
    // 's' does nothing until the application installs a handler for it.
    EXPECT_EQ(press('s'), "") << "no handler installed: nothing happens";
    EXPECT_TRUE(buildings.empty());
    installKeyHandler('s', countCall);
    installKeyHandler('g', countCall);
    press('s');
    press('g');
    // Installing nullptr removes the handler, so the third press of 'g' adds nothing: the count
    // stays at 2, one call each from 's' and 'g'.
    installKeyHandler('g', nullptr);
    press('g');
    EXPECT_EQ(calls, 2);
    // Handlers are global, so 's' is removed again for the tests that follow.
    installKeyHandler('s', nullptr);
}

TEST_F(CommandsTest, BenchmarkKeysAverageFiftyRuns)
{
    // The last two lines of a benchmark: the averages, the time any number.
    auto expectAverages = [](std::istream& lines, std::string line) {
        EXPECT_EQ(line, "Average components: 1");
        // The line read by the caller's loop, the first one that is not a run line, is the
        // averages line; the times line must be the last line of the output.
        std::getline(lines, line);
        EXPECT_TRUE(hasNumberBetween(line, "Average times: ", "")) << line;
        EXPECT_FALSE(std::getline(lines, line));
    };
    std::istringstream eight(press('8'));
    std::string line;
    int runs = 0;
    // rfind with position 0 tests whether the line starts with the prefix. The loop stops at the
    // first other line and leaves it in line for expectAverages.
    while (std::getline(eight, line) && line.rfind("Generated components: 1 in ", 0) == 0)
        ++runs;
    EXPECT_EQ(runs, 50);
    expectAverages(eight, line);

    calls = 0;
    installKeyHandler('s', countCall);
    // The '9' benchmark is reached here through a handler that calls benchmarkKey. Its output has
    // no run lines, only the two average lines, while each of its 50 runs calls the 's' handler
    // once.
    installKeyHandler('9', [] { benchmarkKey('9'); });
    std::istringstream nine(press('9'));
    EXPECT_EQ(calls, 50);
    std::getline(nine, line);
    expectAverages(nine, line);
    installKeyHandler('s', nullptr);
    installKeyHandler('9', nullptr);
}

TEST_F(CommandsTest, LearningKeysWriteTheArffFile)
{
    WorkingFolder scratch;
    attributeCount = 3;
    // 'n' writes a header that declares attributeCount real attributes, att0 to att2 here,
    // followed by the class {+,-} and @data.
    EXPECT_EQ(press('n'), "Started out.arff with 3 attributes\n");
    const std::string header = "@relation buildings\n@attribute att0 real\n@attribute att1 real\n"
                               "@attribute att2 real\n@attribute class {+,-}\n@data\n";
    EXPECT_EQ(fileText("out.arff"), header);

    BuildingComponent a = makeLot(0, 0, 0), b = makeLot(0, 0, 0);
    a.attributes[0] = 0.25f;
    a.attributes[2] = 3.5f;
    b.attributes[1] = 1e-7f;
    // Slots that are never set are also written as ?, as in slot 1 of a and slots 0 and 2 of b
    // below.
    b.attributes[2] = -10000;  // the mark of a slot never drawn: written as ?
    // A component made with learning off is still written as a full row of attributeCount question
    // marks.
    learningEnabled = false;
    BuildingComponent noSlots = makeLot(0, 0, 0);
    buildings.emplace_back(std::vector<BuildingComponent>{a, b, noSlots});
    // Each label appends a "% building" line and then one row per component, ending in + or -; the
    // message counts those rows.
    EXPECT_EQ(press('+'), "3 rows labelled good in out.arff\n");
    EXPECT_EQ(press('-'), "3 rows labelled bad in out.arff\n");
    const std::string rows = "% building\n0.25,?,3.5,+\n?,1e-07,?,+\n?,?,?,+\n"
                             "% building\n0.25,?,3.5,-\n?,1e-07,?,-\n?,?,?,-\n";
    EXPECT_EQ(fileText("out.arff"), header + rows);

    // Refused, with the reason, and nothing written: a city, nothing shown, a gallery.
    buildings.emplace_back(std::vector<BuildingComponent>{a});
    EXPECT_EQ(press('+'), "Not labelled: a city of 2 buildings is shown; label one building (space) or a "
                          "gallery (key a)\n");
    buildings.clear();
    EXPECT_EQ(press('-'), "Not labelled: no building is shown\n");
    press('a');
    EXPECT_EQ(press('+'), "Not labelled: a gallery is shown; click the buildings you like, then Label Gallery "
                          "(key b)\n");
    // None of the three refusals changed the file.
    EXPECT_EQ(fileText("out.arff"), header + rows);

    press(' ');  // takes the gallery down
    attributeCount = 0;
    buildings.clear();
    buildings.emplace_back(std::vector<BuildingComponent>{a, b});
    // 'n' starts the file again from scratch: the earlier rows are gone. With zero attributes,
    // each row is just its label.
    EXPECT_EQ(press('n'), "Started out.arff with 0 attributes\n");
    press('+');
    EXPECT_EQ(fileText("out.arff"), "@relation buildings\n@attribute class {+,-}\n@data\n% building\n+\n+\n");

    // Without 'n': the file gets its header first.
    std::remove("out.arff");
    // attributeCount is still 0, so the new header declares only the class.
    EXPECT_EQ(press('-'), "2 rows labelled bad in out.arff\n");
    EXPECT_EQ(fileText("out.arff"), "@relation buildings\n@attribute class {+,-}\n@data\n% building\n-\n-\n");
}

// Rows of another length than the header declares would make the whole file
// unreadable to the learner: every way of labelling refuses them, says why
// in one line and appends nothing.
TEST_F(CommandsTest, LabelsThatDoNotFitTheFileAreRefused)
{
    WorkingFolder scratch;
    // A learning file with a two-attribute header and one row, reused by the first two cases.
    const std::string two = "@relation buildings\n@attribute att0 real\n@attribute att1 real\n"
                            "@attribute class {+,-}\n@data\n% building\n1,2,+\n";
    const std::string otherCount = "Not labelled: out.arff has 2 attributes and these rows would have 11, one per "
                                   "random choice of the grammars loaded since start-up: press n to start a new "
                                   "out.arff\n";
    // The refusal for any file whose text before the rows is not a learning header.
    const std::string notLearning =
        "Not labelled: out.arff does not begin with the header of a learning file: press n to start a new out.arff\n";
    struct Case {
        std::string text;
        int attributes;
        const std::string* said;  // null: labelled
    } cases[] = {
        {two, 11, &otherCount},
        {two, 2, nullptr},
        {"% written by hand\n\n@RELATION x\n@Attribute att0 NUMERIC\n@attribute att1 real\n"
         "@attribute class { +, - }\n\n@DATA\n", 2, nullptr},
        {"1,2,+\n", 2, &notLearning},  // rows without a header
        {"@relation buildings\n@attribute att1 real\n@attribute att0 real\n@attribute class {+,-}\n@data\n", 2,
         &notLearning},
        {"@relation buildings\n@attribute att0 real\n@attribute att1 real\n@attribute class {good,bad}\n@data\n", 2,
         &notLearning},
        {"@relation buildings\n@attribute att0 real\n@attribute att1 real\n@attribute class {+,-}\n", 2,
         &notLearning},  // cut short before @data
    };
    BuildingComponent component = makeLot(0, 0, 0);
    component.attributes[0] = 0.5f;
    for (const Case& c : cases) {
        // Each case starts from its own file text and attribute count. Both ways of labelling must
        // give the same verdict on the same file.
        writeText("out.arff", c.text);
        attributeCount = c.attributes;
        for (char key : {'+', 'b'}) {
            // Buildings and gallery are reset for every key. For 'b', a shown gallery with one
            // liked entry gives Label Gallery something to write.
            buildings.assign(1, Building(std::vector<BuildingComponent>{component}));
            gallery = Gallery();
            if (key == 'b') {
                gallery.shown = true;
                gallery.liked.assign(1, 1);
            }
            const std::string said = press(key);
            if (c.said) {
                EXPECT_EQ(said, *c.said) << c.text;
                EXPECT_EQ(fileText("out.arff"), c.text);
            } else {
                // When labelling succeeds, the only check is that rows were appended, so the file
                // no longer equals its starting text.
                EXPECT_NE(fileText("out.arff"), c.text) << said;
            }
        }
    }

    // The places of the attributes are comments of one line each, whatever
    // the file is called: the header 'n' writes still fits the rows.
    attributeCount = 2;
    // The first place has a newline in its file name. The header shows it replaced by a space, so
    // each att comment stays on one line between the class line and @data.
    numberedSitePlaces = {{0, "two\nlines.grammar:1:16 rand(6, 30)"}, {1, "a.grammar:2:4 choice of b (0.5, 0.5)"}};
    EXPECT_EQ(press('n'), "Started out.arff with 2 attributes\n");
    EXPECT_EQ(fileText("out.arff"), "@relation buildings\n@attribute att0 real\n@attribute att1 real\n"
                                    "@attribute class {+,-}\n% att0: two lines.grammar:1:16 rand(6, 30)\n"
                                    "% att1: a.grammar:2:4 choice of b (0.5, 0.5)\n@data\n");
    // The gallery is cleared so that '+' is not refused as a gallery. The one building from the
    // last loop pass is still shown, and the comment lines do not stop the header from being
    // recognised.
    gallery = Gallery();
    EXPECT_EQ(press('+'), "1 row labelled good in out.arff\n");
}

TEST_F(CommandsTest, LearningFileThatCannotBeWrittenIsReported)
{
    WorkingFolder scratch;
    // A directory named out.arff makes both creating and appending fail.
    ASSERT_EQ(mkdir("out.arff", 0700), 0);
    buildings.emplace_back(std::vector<BuildingComponent>{makeLot(0, 0, 0)});
    EXPECT_EQ(press('n'), "Cannot create out.arff\n");
    EXPECT_EQ(press('+'), "Cannot write out.arff: the labels were not saved\n");
    press('a');
    // Label Gallery reports the same failure even though nothing in the gallery was liked.
    EXPECT_EQ(press('b'), "Cannot write out.arff: the labels were not saved\n");
}

TEST_F(CommandsTest, QReloadsTheGrammarLastLoaded)
{
    grammarFileName.clear();
    // With no grammar loaded before, 'q' has no file name to reload.
    EXPECT_EQ(press('q'), "File not found.\n");

    WorkingFolder scratch;
    writeText("tower.grammar", "1: lot -> Size(1^, 30, 1^) { tower }\n2: tower -> Texture(brick.bmp)\nend\n");
    ::testing::internal::CaptureStdout();
    loadGrammar("tower.grammar");
    // The listing printed by the first load is kept to compare with what 'q' prints.
    const std::string listing = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(loadedGrammar.ruleCount, 2);
    EXPECT_EQ(press(' ').rfind("Generated components: 1 in ", 0), 0u);
    EXPECT_EQ(buildings[0].components[0].symbol, "terminal");
    // Size(1^, 30, 1^) gives the tower a height of 30.
    EXPECT_FLOAT_EQ(buildings[0].bounds[4], 30);

    // Rewriting the file proves that 'q' reads it from disk again: both the listing and the
    // component count change from 1 to 2.
    writeText("tower.grammar", "1: lot -> Replace(a) Replace(b)\nend\n");
    const std::string reloaded = press('q');
    EXPECT_NE(reloaded, listing);
    EXPECT_EQ(reloaded.rfind("Predecessor: lot\n", 0), 0u) << reloaded;
    EXPECT_EQ(press(' ').rfind("Generated components: 2 in ", 0), 0u);
}

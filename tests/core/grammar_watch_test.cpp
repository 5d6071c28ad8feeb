// Reload on save without a window: the frame timer's calls are made by hand
// with chosen times, and the file is rewritten between them.
#include "session/commands.h"
#include "session/grammar_watch.h"
#include "session/grammar_file.h"
#include "engine_fixtures.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const FIRST =
    "1: lot -> Size(16, rand(6, 20), 16) { block }\n"
    "2: block -> Repeat(X, rand(1, 8)) { bay }\n"
    "3: bay -> Texture(brick.bmp)\n"
    "end\n";
// Only the texture differs: the same draws give the same boxes.
const char* const SECOND =
    "1: lot -> Size(16, rand(6, 20), 16) { block }\n"
    "2: block -> Repeat(X, rand(1, 8)) { bay }\n"
    "3: bay -> Texture(window.bmp)\n"
    "end\n";
const char* const HALF_WRITTEN = "1: lot -> Size(16, rand(6, ";

// The boxes on screen, one line each.
std::vector<std::string> shown()
{
    std::vector<std::string> lines;
    for (const Building& b : buildings)
        for (const BuildingComponent& c : b.components)
            lines.push_back(c.texture + " " + std::to_string(c.position[0]) + " " + std::to_string(c.size[0])
                            + " " + std::to_string(c.size[1]));
    return lines;
}

class GrammarWatchTest : public EngineTest {
protected:
    TempFile file{FIRST};

    // A time after every earlier look, as the frame timer's clock would give.
    static unsigned later(unsigned ms = 1000)
    {
        static unsigned now = 1u << 20;
        return now += ms;
    }

    // What a look at the file does: whether it reloaded, and what it printed.
    static bool look(unsigned at, std::string* printed = nullptr)
    {
        testing::internal::CaptureStdout();
        const bool reloaded = pollGrammarFile(at);
        const std::string output = testing::internal::GetCapturedStdout();
        if (printed)
            *printed = output;
        return reloaded;
    }

    void save(const std::string& text) { writeText(file.path(), text); }

    // The file loaded, Reload on Save on and the file noted as it is.
    void loadAndWatch()
    {
        testing::internal::CaptureStdout();
        loadGrammar(file.path());
        testing::internal::GetCapturedStdout();
        setReloadOnSave(true);
        look(later());
    }

    static std::string quietly(char key)
    {
        testing::internal::CaptureStdout();
        keyCommand(key, 0, 0);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(GrammarWatchTest, SavesReloadAndMakeTheShownBuildingAgainWithTheSameDraws)
{
    testing::internal::CaptureStdout();
    loadGrammar(file.path());
    testing::internal::GetCapturedStdout();
    setReloadOnSave(true);
    const unsigned start = later();
    EXPECT_FALSE(look(start));  // the first look only notes the file as it is
    quietly(' ');
    const std::vector<std::string> first = shown();
    ASSERT_GT(first.size(), 1u);
    quietly(' ');  // a later building: other draws
    const std::vector<std::string> second = shown();
    ASSERT_NE(second, first);

    save(SECOND);
    EXPECT_FALSE(look(start + GRAMMAR_POLL_INTERVAL_MS - 1));  // not yet: about twice a second
    std::string printed;
    ASSERT_TRUE(look(start + GRAMMAR_POLL_INTERVAL_MS, &printed));
    EXPECT_EQ(printed.rfind("Reloading " + file.path() + "\nPredecessor: lot\n", 0), 0u) << printed;
    EXPECT_NE(printed.find("Generated components: " + std::to_string(second.size()) + " in "), std::string::npos);
    const std::vector<std::string> reloaded = shown();
    ASSERT_EQ(reloaded.size(), second.size());
    for (size_t i = 0; i < reloaded.size(); ++i)
        EXPECT_EQ(reloaded[i], "window" + second[i].substr(5)) << i;  // "brick.bmp ..." -> "window.bmp ..."
    EXPECT_FALSE(look(later()));  // nothing changed since

    // Half-written: the load fails where the text stops; the picture stays.
    save(HALF_WRITTEN);
    ASSERT_TRUE(look(later(), &printed));
    EXPECT_NE(printed.find("syntax error\nError in parsing\n" + file.path() + ":1:27: unexpected end of file"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("Generated"), std::string::npos);
    EXPECT_EQ(shown(), reloaded);

    // The next save that loads wins.
    save(FIRST);
    ASSERT_TRUE(look(later()));
    EXPECT_EQ(shown(), second);
}

// Rules learned before a save keep steering after it where the random
// choices they are about stay the same, whatever else changed; a changed
// choice is said in one line, and rules about it are switched off.
TEST_F(GrammarWatchTest, SavesKeepTheNumbersOfTheChoicesTheyLeaveAlone)
{
    loadAndWatch();
    std::istringstream lowOnly("1 0 <= 10 +\n0 -\n");  // att0, the height: at most 10
    ASSERT_TRUE(readDecisionRules(lowOnly, decisionRules));
    decisionRulesEnabled = true;
    auto allLow = [] {
        for (int i = 0; i < 20; ++i) {
            quietly(' ');
            if (buildings.at(0).bounds[4] > 10)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(allLow());

    struct Case {
        const char* what;
        std::string from, to;
        const char* said;  // the line after the listing, or null
        int count;         // attributeCount after it
        bool rulesOn;
    } cases[] = {
        {"another texture", "brick.bmp", "window.bmp", nullptr, 2, true},
        {"other bounds of the bays", "rand(1, 8)", "rand(1, 9)",
         "The reload changed the grammar's random choices: att1 is gone, att2 is new; decision rules stay on, their "
         "att0 unchanged\n",
         3, true},
        {"half written", "", HALF_WRITTEN, nullptr, 3, true},
        {"other bounds of the height", "rand(6, 20)", "rand(6, 24)",
         "The reload changed the grammar's random choices: att0 is gone, att3 is new; decision rules off, as they "
         "are about att0: learn them again\n",
         4, false},
    };
    std::string text = FIRST;
    for (const Case& c : cases) {
        if (c.from.empty())
            save(c.to);
        else
            save(text = text.replace(text.find(c.from), c.from.size(), c.to));
        std::string printed;
        ASSERT_TRUE(look(later(), &printed)) << c.what;
        const size_t changed = printed.find("The reload changed");
        if (c.said)
            EXPECT_EQ(changed == std::string::npos ? "" : printed.substr(changed, printed.find('\n', changed) + 1 - changed),
                      c.said)
                << c.what;
        else
            EXPECT_EQ(changed, std::string::npos) << c.what << ": " << printed;
        EXPECT_EQ(attributeCount, c.count) << c.what;
        EXPECT_EQ(decisionRulesEnabled, c.rulesOn) << c.what;
        if (c.rulesOn)
            EXPECT_TRUE(allLow()) << c.what;
    }
}

TEST_F(GrammarWatchTest, ACityIsMadeAgainAsACity)
{
    loadAndWatch();
    quietly('c');
    const std::vector<std::string> city = shown();
    save(SECOND);
    std::string printed;
    ASSERT_TRUE(look(later(), &printed));
    EXPECT_NE(printed.find("Generating city...\n"), std::string::npos);
    EXPECT_EQ(buildings.size(), 36u);
    EXPECT_EQ(shown().size(), city.size());
}

TEST_F(GrammarWatchTest, NothingHappensWhenOffOrBeforeAnythingWasMade)
{
    testing::internal::CaptureStdout();
    loadGrammar(file.path());
    testing::internal::GetCapturedStdout();
    look(later());
    save(SECOND);
    EXPECT_FALSE(look(later()));  // off

    setReloadOnSave(true);
    EXPECT_FALSE(look(later()));  // switching on notes the file as it is now
    save(FIRST);
    std::string printed;
    ASSERT_TRUE(look(later(), &printed));
    EXPECT_EQ(printed.find("Generated"), std::string::npos);  // nothing was shown: nothing to make again
    EXPECT_TRUE(buildings.empty());

    // A file that is gone for a moment is looked at again later.
    std::remove(file.path().c_str());
    EXPECT_FALSE(look(later()));
    save(SECOND);
    EXPECT_TRUE(look(later()));
}

}  // namespace

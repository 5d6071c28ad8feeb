// Files a user may hand the program by mistake, as a grammar, as the rule
// learner's listing or as the rule file: each gets one clear line (or, for
// the rule file, a refusal) and the previous state is kept.
#include "session/commands.h"
#include "base/input_file.h"
#include "session/grammar_file.h"
#include "rules/decision_rules.h"
#include "rules/rule_conversion.h"
#include "engine_fixtures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct BrokenFile {
    const char* name;
    std::string (*make)();  // makes the file in the working folder, returns its path
    const char* problem;    // what the line says after "Cannot read <path>: "
    bool opens = true;      // false: a grammar load says "File not found." first
};

std::string folder()
{
    mkdir("folder", 0700);
    return "folder";
}
std::string device() { return "/dev/zero"; }
std::string pipeWithoutWriter()
{
    mkfifo("pipe", 0600);
    return "pipe";
}
// There, yet it cannot be opened (as a file without read permission cannot,
// for anyone but root).
std::string linkLoop()
{
    symlink("loop", "loop");
    return "loop";
}
// Regular, yet every read fails (root reads any file whatever its mode).
std::string unreadable() { return "/proc/self/mem"; }
std::string huge()
{
    const int fd = open("huge.txt", O_CREAT | O_WRONLY | O_TRUNC, 0600);
    EXPECT_EQ(ftruncate(fd, off_t(MAX_INPUT_BYTES) + 1), 0);  // sparse: costs no disk
    close(fd);
    return "huge.txt";
}

const BrokenFile brokenFiles[] = {
    {"folder", folder, "it is a folder"},
    {"device", device, "it is not a regular file"},
    {"pipe without a writer", pipeWithoutWriter, "it is not a regular file"},
    {"unreadable", unreadable, "Input/output error"},
    {"gigabytes long", huge, "it is larger than 16 MB"},
    {"link to itself", linkLoop, "Too many levels of symbolic links", false},
};

void loadGrammarFile(const std::string& path) { loadGrammar(path); }

class BrokenFiles : public EngineTest {
protected:
    void TearDown() override
    {
        clearGrammar();
        grammarFileName.clear();
        EngineTest::TearDown();
    }
    template <typename Command>
    static std::string captured(Command command, const std::string& path)
    {
        ::testing::internal::CaptureStdout();
        command(path);
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(BrokenFiles, GrammarGetsOneLineAndTheLoadedGrammarStays)
{
    WorkingFolder folder;
    writeText("good.grammar", "1: lot -> Size(1, 2, 3) { box } end");
    captured(loadGrammarFile, "good.grammar");
    ASSERT_EQ(loadedGrammar.ruleCount, 1);
    for (const BrokenFile& file : brokenFiles) {
        SCOPED_TRACE(file.name);
        const std::string path = file.make();
        EXPECT_EQ(captured(loadGrammarFile, path),
                  (file.opens ? "" : "File not found.\n") + ("Cannot read " + path + ": " + file.problem + "\n"));
        EXPECT_EQ(loadedGrammar.ruleCount, 1);
        EXPECT_EQ(grammarFileName, "good.grammar");
    }
}

TEST_F(BrokenFiles, ListingGetsOneLineAndTheRulesStay)
{
    WorkingFolder folder;
    writeText("temp.txt", "0 +\n");
    decisionRules = {DecisionRule{{}, '-'}};
    for (const BrokenFile& file : brokenFiles) {
        SCOPED_TRACE(file.name);
        const std::string path = file.make();
        EXPECT_EQ(captured(loadRules, path), "Opening " + path + "\nCannot read " + path + ": " +
                                                 file.problem + "; previous rules kept\n");
        ASSERT_EQ(decisionRules.size(), 1u);
        EXPECT_EQ(decisionRules[0].classLabel, '-');
        EXPECT_EQ(fileText("temp.txt"), "0 +\n");

        std::vector<DecisionRule> rules;
        EXPECT_FALSE(readDecisionRules(path, rules));
    }
}

TEST(InputFile, ReadsARegularFileWholeUpToTheLimit)
{
    WorkingFolder folder;
    writeText("four.txt", std::string("ab\0d", 4));
    EXPECT_EQ(readInputFile("four.txt").text, std::string("ab\0d", 4));
    EXPECT_EQ(readInputFile("four.txt", 4).problem, InputProblem::None);
    EXPECT_EQ(readInputFile("four.txt", 3).problem, InputProblem::TooLarge);
    EXPECT_EQ(readInputFile("none.txt").problem, InputProblem::Missing);
    EXPECT_EQ(readInputFile("four.txt/x").problem, InputProblem::Missing);
}

}  // namespace

// The rule learner as a child process, with a stand-in for java on PATH: it
// prints the file it is given as its class path, so each test says what the
// learner prints; a "jar" that says "sleep" makes it run until ended.
#include "rules/rule_learner.h"

#include "rules/rule_conversion.h"

#include "engine_fixtures.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

// The leading newline is not part of the listing handed back: the success test expects it from
// "JRIP rules:" on.
const char LISTING[] = "\nJRIP rules:\n===========\n\n"
                       "(att1 <= 10.6327) and (att0 <= 14.949) => class=+ (73.0/0.0)\n"
                       " => class=- (689.0/0.0)\n\nNumber of Rules : 2\n";

// Two buildings, each begun by a "% building" line: three rows, two good and one bad, the counts
// checked below and in the "3 rows (2 buildings)" message.
const char DATA[] = "@relation buildings\n@attribute att0 real\n@attribute class {+,-}\n@data\n"
                    "% building\n0.1,+\n0.2,+\n\n% building\n0.9,-\n";

class RuleLearnerTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The jar path is the script's second argument. If the jar says "sleep", it writes its own
        // pid beside the jar and execs sleep under that same pid, so the pid file names the
        // process to be ended; otherwise it prints the jar.
        writeText(bin / "java", "#!/bin/sh\n"
                                "if [ \"$(/bin/cat \"$2\")\" = sleep ]; then echo $$ > \"$2.pid\"; exec /bin/sleep 60; fi\n"
                                "/bin/cat \"$2\"\n");
        chmod((bin / "java").c_str(), 0755);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        setenv("PATH", bin.path().c_str(), 1);
    }
    void TearDown() override
    {
        // Restores PATH before the base fixture tears down, so later tests see the old one.
        setenv("PATH", savedPath.c_str(), 1);
        EngineTest::TearDown();
    }
    // A jar for the stand-in: what the learner prints.
    std::string jar(const std::string& printed)
    {
        writeText(folder / "jar", printed);
        return folder / "jar";
    }
    std::string runToEnd(const std::string& printed, bool& succeeded)
    {
        LearnerRun run;
        std::string listing, problem;
        EXPECT_TRUE(run.start(jar(printed), "out.arff", problem)) << problem;
        run.wait();
        EXPECT_FALSE(run.running());
        succeeded = run.result(listing, problem);
        return succeeded ? listing : problem;
    }

    TempFolder bin, folder;
    std::string savedPath;
};

}  // namespace

TEST_F(RuleLearnerTest, LearningDataMustHoldRowsOfBothClasses)
{
    // A working folder, so the relative "out.arff" lands in scratch space.
    WorkingFolder scratch;
    const std::string header = "@relation buildings\n@attribute class {+,-}\n@data\n";
    // Each case is a header plus the text; the header declares only the class, so a row is a bare
    // label or a "?" value and a label.
    struct Case {
        const char* text;  // null: no file
        const char* problem;
    } cases[] = {
        {nullptr, "Cannot learn rules: out.arff does not exist: label some buildings first"},
        {"", "Cannot learn rules: out.arff has no labelled rows: label some buildings first"},
        {"% building\n\n", "Cannot learn rules: out.arff has no labelled rows: label some buildings first"},
        {"+\n+\n", "Cannot learn rules: every row of out.arff is labelled good: label some bad buildings too"},
        {"?,-\n", "Cannot learn rules: every row of out.arff is labelled bad: label some good buildings too"},
    };
    for (const Case& c : cases) {
        // Removed each time, so the null case finds no file.
        std::remove("out.arff");
        if (c.text)
            writeText("out.arff", header + c.text);
        LearningData data;
        std::string problem;
        EXPECT_FALSE(readLearningData("out.arff", data, problem));
        EXPECT_EQ(problem, c.problem);
    }
    // DATA has both classes, so it is read, with its counts.
    writeText("out.arff", DATA);
    LearningData data;
    std::string problem;
    ASSERT_TRUE(readLearningData("out.arff", data, problem)) << problem;
    EXPECT_EQ(data.good, 2);
    EXPECT_EQ(data.bad, 1);
    EXPECT_EQ(data.buildings, 2);
}

// Two reasons: the jar is missing, or java cannot be found.
TEST_F(RuleLearnerTest, SaysWhyItCannotStart)
{
    LearnerRun run;
    std::string problem;
    EXPECT_FALSE(run.start(folder / "no.jar", "out.arff", problem));
    EXPECT_EQ(problem, "Cannot learn rules: the rule learner " + folder / "no.jar" +
                           " is not there (apt-get install weka, or name its jar with --weka or MARROWICK_WEKA)");
    // folder holds jars but no java.
    setenv("PATH", folder.path().c_str(), 1);
    EXPECT_FALSE(run.start(jar("x"), "out.arff", problem));
    EXPECT_EQ(problem, "Cannot learn rules: java is not installed (apt-get install default-jre-headless)");
    // A start that fails leaves nothing running.
    EXPECT_FALSE(run.running());
}

// It exits 0 whatever went wrong: what it printed tells.
TEST_F(RuleLearnerTest, SucceedsOnlyWhenItPrintsTheListing)
{
    // The run information before the listing is dropped.
    bool succeeded = false;
    EXPECT_EQ(runToEnd(std::string("=== Run information ===\n") + LISTING, succeeded),
              std::string(LISTING).substr(1));
    EXPECT_TRUE(succeeded);
    // Without a listing the first line with text is quoted, not the usage text after it.
    EXPECT_EQ(runToEnd("\nWeka exception: No training file given.\n\nGeneral options:\n\n-h\n\tOutput help.\n",
                       succeeded),
              "The rule learner failed: Weka exception: No training file given.");
    EXPECT_FALSE(succeeded);
    // Empty output fails too, with its own reason.
    EXPECT_EQ(runToEnd("", succeeded), "The rule learner failed: it printed nothing");
    // Java's own failures: the exception, or its deepest cause, not the
    // last frame of its stack trace.
    struct Case {
        const char* printed;
        const char* cause;
    } cases[] = {
        {"Error: Could not find or load main class weka.classifiers.rules.JRip\n"
         "Caused by: java.lang.ClassNotFoundException: weka.classifiers.rules.JRip\n",
         "Error: Could not find or load main class weka.classifiers.rules.JRip"},
        {"java.io.IOException: number expected, read Token[+], line 871\n"
         "\tat weka.core.converters.ArffLoader$ArffReader.errorMessage(ArffLoader.java:250)\n"
         "\tat weka.classifiers.rules.JRip.main(JRip.java:2067)\n"
         "java.lang.NullPointerException: Cannot invoke \"weka.core.Instances.numInstances()\"\n"
         "\tat weka.classifiers.rules.JRip.main(JRip.java:2067)\n",
         "java.io.IOException: number expected, read Token[+], line 871"},
        {"Exception in thread \"main\" java.lang.RuntimeException: cannot read\n"
         "\tat weka.classifiers.rules.JRip.main(JRip.java:2067)\n"
         "Caused by: java.io.IOException: premature end of file\n\t... 3 more\n",
         "java.io.IOException: premature end of file"},
        {"Segmentation fault at weka.Main.run\n\n", "Segmentation fault at weka.Main.run"},
    };
    // Each case is checked by the same run, with its cause after one fixed prefix.
    for (const Case& c : cases)
        EXPECT_EQ(runToEnd(c.printed, succeeded), std::string("The rule learner failed: ") + c.cause);
}

// With the real learner: a file whose rows are longer than its header
// declares (rows labelled after another grammar was loaded) fails with the
// learner's reason.
TEST(RuleLearner, FailureQuotesTheLearnersCause)
{
    // The header declares two attributes and a class, but the last row has twelve values.
    WorkingFolder scratch;
    writeText("out.arff", "@relation buildings\n@attribute att0 real\n@attribute att1 real\n"
                          "@attribute class {+,-}\n@data\n% building\n1,2,+\n3,4,-\n"
                          "% building\n1,2,3,4,5,6,7,8,9,10,11,+\n");
    LearnerRun run;
    std::string listing, problem;
    ASSERT_TRUE(run.start(JRIP_TEST_JAR, "out.arff", problem)) << problem;
    run.wait();
    EXPECT_FALSE(run.result(listing, problem));
    EXPECT_EQ(problem, "The rule learner failed: java.io.IOException: nominal value not declared in header, "
                       "read Token[3], line 10");
}

// Stopped, or destroyed, while it runs: the child is gone and reaped.
TEST_F(RuleLearnerTest, EndsAndReapsAChildStillRunning)
{
    // Stopped with stop(), then ended only by the destructor.
    for (bool destroy : {false, true}) {
        std::string pidFile = jar("sleep") + ".pid";
        std::remove(pidFile.c_str());
        {
            LearnerRun run;
            std::string problem;
            ASSERT_TRUE(run.start(folder / "jar", "out.arff", problem));
            // Waits up to 500 × 10 ms = 5 s for the pid file, so the child is surely running
            // before the checks.
            for (int i = 0; i < 500 && fileText(pidFile).empty(); ++i)
                usleep(10000);
            // poll reports no result while the child still runs.
            EXPECT_FALSE(run.poll());
            EXPECT_TRUE(run.running());
            std::string again;
            // A second start while one runs is refused with its reason.
            EXPECT_FALSE(run.start(folder / "jar", "out.arff", again));
            EXPECT_EQ(again, "Rules are being learned already: wait for the learner to finish");
            if (!destroy) {
                run.stop();
                EXPECT_FALSE(run.running());
            }
        }
        // Read after the LearnerRun is gone, whether stopped or destroyed.
        const pid_t child = std::atoi(fileText(pidFile).c_str());
        ASSERT_GT(child, 0);
        // Reaped: not even a zombie is left under its id.
        EXPECT_EQ(kill(child, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}

// Learn Rules: the listing becomes temp.txt and the rules in force, said in
// plain words, and the rules are switched on; a failure changes nothing.
TEST_F(RuleLearnerTest, LearnRulesLoadsTheListingAndTurnsTheRulesOn)
{
    // temp.txt is written to the working folder, so the test checks it there.
    WorkingFolder scratch;
    writeText("out.arff", DATA);
    LearnerRun run;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(beginLearning(run, jar("\nWeka exception: broken\n"), "out.arff"));
    run.wait();
    // A failure leaves the rules off and empty, and writes no temp.txt.
    EXPECT_FALSE(endLearning(run, decisionRulesEnabled));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Learning rules from 3 rows (2 buildings)...\nThe rule learner failed: Weka exception: broken\n");
    EXPECT_FALSE(decisionRulesEnabled);
    EXPECT_TRUE(decisionRules.empty());
    EXPECT_FALSE(std::filesystem::exists("temp.txt"));

    // After the rules, where the sites they name are written.
    numberedSitePlaces[0] = "town.grammar:3:14 rand(8, 22)";
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(beginLearning(run, jar(LISTING), "out.arff"));
    run.wait();
    EXPECT_TRUE(endLearning(run, decisionRulesEnabled));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Learning rules from 3 rows (2 buildings)...\n"
              "Learned 2 rules:\n"
              "  good when att1 is at most 10.6327 and att0 is at most 14.949\n"
              "  otherwise bad\n"
              "att0: town.grammar:3:14 rand(8, 22)\n"
              "att1: not a random choice of the grammars loaded\n"
              "Decision rules on: 2 rules in force, about att0, att1\n");
    EXPECT_TRUE(decisionRulesEnabled);
    EXPECT_EQ(decisionRules.size(), 2u);
    // One rule per line: the count of conditions, each as attribute number, operator and value,
    // then the class; "0 -" is the rule with none.
    EXPECT_EQ(fileText("temp.txt"), "2 1 <= 10.6327 0 <= 14.949 +\n0 -\n");

    // Learned again with the rules on: they stay on.
    ::testing::internal::CaptureStdout();
    // Learning again succeeds and the flag passed in stays true.
    ASSERT_TRUE(beginLearning(run, jar(LISTING), "out.arff"));
    run.wait();
    EXPECT_TRUE(endLearning(run, decisionRulesEnabled));
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(decisionRulesEnabled);

    // With no data file, beginLearning refuses before starting the learner.
    std::remove("out.arff");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(beginLearning(run, jar(LISTING), "out.arff"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Cannot learn rules: out.arff does not exist: label some buildings first\n");
    EXPECT_FALSE(run.running());
}

// `generate --rules` reads either form; anything else is refused.
TEST_F(RuleLearnerTest, RulesFileIsAListingOrARuleFile)
{
    // A rule count of 0 means the text must be refused.
    struct Case {
        std::string text;
        size_t rules;  // 0: refused
    } cases[] = {
        {LISTING, 2},
        {"1 0 <= 0.5 +\n0 -\n", 2},
        {"0 +\n", 1},
        {"\nJRIP rules:\n===========\n\n(att1 <= 10.6327) => class=+ (73.0/0.0)\n", 0},  // cut short
        {"Generated components: 12\n", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        // Each case's text is written to a file read as a rules file.
        const TempFile file(c.text);
        std::vector<DecisionRule> rules;
        std::string problem;
        // Succeeds exactly for the cases with rules; a refusal must give a problem.
        EXPECT_EQ(readRulesFile(file.path(), rules, problem), c.rules > 0) << c.text;
        if (c.rules > 0)
            EXPECT_EQ(rules.size(), c.rules) << c.text;
        else
            EXPECT_FALSE(problem.empty());
    }
    std::vector<DecisionRule> rules;
    std::string problem;
    // A missing file is refused with a message naming it.
    EXPECT_FALSE(readRulesFile(folder / "none.txt", rules, problem));
    EXPECT_EQ(problem, "Cannot open " + folder / "none.txt");
}

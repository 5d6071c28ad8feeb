/*
 * Tests of loading grammar files: each test calls loadGrammar with stdout captured, then checks
 * the printed listing and the shared state the load leaves behind (loadedGrammar, grammarFileName
 * and attributeCount). Loads within one test build on each other, so their order matters.
 * Reloading the same file reuses its attribute indices, while another file continues from them. A
 * missing file keeps the earlier grammar, but a file that fails to parse leaves no rules.
 */
#include "session/grammar_file.h"

#include "engine_fixtures.h"

#include <string>

namespace {

// What loadGrammar printed.
std::string load(const std::string& path)
{
    // Capture starts before the load, so the listing and any error text come back as the result
    // instead of reaching the console.
    testing::internal::CaptureStdout();
    loadGrammar(path);
    return testing::internal::GetCapturedStdout();
}

using Loading = EngineTest;

// One block per rule, in file order. The requirement line appears only for the rule that has a
// condition.
const char* const EXAMPLE_LISTING =
    "!!00.1\n"
    "Predecessor: lot\n"
    "\tAction Lists:\n"
    "\t\tActions:\n"
    "\t\t\tID: 2\tNumParams: 3\tNumRep: 1\n"
    "\t\tProbability: 0\n"
    "Predecessor: mass\n"
    "\tAction Lists:\n"
    "\t\tActions:\n"
    "\t\t\tID: 0\tNumParams: 1\tNumRep: 1\n"
    "\t\tProbability: 0\n"
    "Predecessor: facade\n"
    "\tHas a requirement with 3 operands.\n"
    "\tAction Lists:\n"
    "\t\tActions:\n"
    "\t\t\tID: 1\tNumParams: 4\tNumRep: 3\n"
    "\t\tProbability: 0.7\n"
    "\t\tActions:\n"
    "\t\t\tID: 6\tNumParams: 2\tNumRep: 1\n"
    "\t\tProbability: 1\n"
    "Predecessor: wall\n"
    "\tAction Lists:\n"
    "\t\tActions:\n"
    "\t\t\tID: 7\tNumParams: 0\tNumRep: 0\n"
    "\t\t\tID: 9\tNumParams: 3\tNumRep: 0\n"
    "\t\t\tID: 5\tNumParams: 1\tNumRep: 0\n"
    "\t\t\tID: 8\tNumParams: 0\tNumRep: 0\n"
    "\t\tProbability: 0\n"
    "Predecessor: door\n"
    "\tAction Lists:\n"
    "\t\tActions:\n"
    "\t\t\tID: 5\tNumParams: 1\tNumRep: 0\n"
    "\t\tProbability: 0\n";

TEST_F(Loading, ExampleGrammarListsExactly)
{
    const std::string path = SOURCE_DIR "/grammars/example.grammar";
    EXPECT_EQ(load(path), EXAMPLE_LISTING);
    ASSERT_EQ(loadedGrammar.ruleCount, 5);
    EXPECT_EQ(grammarFileName, path);
    // rand in rule 1 ends first, then the choice of rule 3.
    EXPECT_EQ(loadedGrammar.rules[0].actionLists->lists[0].actions[0].params[1].tokens[0].call->attributeIndex, 0);
    // The choice among rule 3's alternatives takes index 1, because the rand in rule 1 finished
    // first and took 0.
    EXPECT_EQ(loadedGrammar.rules[2].actionLists->attributeIndex, 1);
    EXPECT_FLOAT_EQ(loadedGrammar.rules[3].actionLists->lists[0].actions[1].params[2].tokens[0].value, -0.1f);

    // The same file again: the same listing and attribute indices; after
    // another file, the indices continue.
    EXPECT_EQ(load(path), EXAMPLE_LISTING);
    EXPECT_EQ(loadedGrammar.rules[2].actionLists->attributeIndex, 1);
    EXPECT_EQ(attributeCount, 2);
    // A copy under another path counts as another file, so its two choices take indices 2 and 3,
    // and attributeCount reaches 4.
    const std::string copy = (std::filesystem::temp_directory_path() / "example_copy.grammar").string();
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(load(copy), EXAMPLE_LISTING);
    std::filesystem::remove(copy);
    EXPECT_EQ(loadedGrammar.rules[2].actionLists->attributeIndex, 3);
    EXPECT_EQ(attributeCount, 4);
}

TEST_F(Loading, ListingDetails)
{
    TempFile file("1: a : x -> Size : 0.3333333 -> Comp : 0.25 -> RX(1, 2) { b | c } : 0.125 end");
    // Probabilities are listed as running sums: 0.3333333 prints as 0.333333, then adding 0.25
    // gives 0.583333, then adding 0.125 gives 0.708333.
    EXPECT_EQ(load(file.path()),
              "Predecessor: a\n"
              "\tHas a requirement with 1 operands.\n"
              "\tAction Lists:\n"
              "\t\tActions:\n"
              "\t\t\tID: 2\tNumParams: 0\tNumRep: 0\n"
              "\t\tProbability: 0.333333\n"
              "\t\tActions:\n"
              "\t\t\tID: 0\tNumParams: 0\tNumRep: 0\n"
              "\t\tProbability: 0.583333\n"
              "\t\tActions:\n"
              "\t\t\tID: 10\tNumParams: 2\tNumRep: 2\n"
              "\t\tProbability: 0.708333\n");
}

TEST_F(Loading, MissingFileChangesNothing)
{
    TempFile good("1: a -> Size end");
    load(good.path());
    // The earlier good load survives: its one rule and its file name are both still in place.
    EXPECT_EQ(load("/nonexistent/x.grammar"), "File not found.\nCannot read /nonexistent/x.grammar: there is no such file\n");
    EXPECT_EQ(loadedGrammar.ruleCount, 1);
    EXPECT_EQ(grammarFileName, good.path());
}

TEST_F(Loading, FailedLoadLeavesNoGrammarAndTheNextLoadWorks)
{
    TempFile good("1: a -> Size(rand) end");
    TempFile bad("1: a -> Size(rand) ; end");
    load(good.path());
    ASSERT_EQ(loadedGrammar.ruleCount, 1);

    EXPECT_EQ(load(bad.path()).rfind("syntax error\nError in parsing\n", 0), 0u);
    // Unlike a missing file, a parse failure clears the rules but still records the path, so a
    // later reload targets the mended file.
    EXPECT_EQ(loadedGrammar.ruleCount, 0);
    EXPECT_EQ(grammarFileName, bad.path());  // key 'q' reloads it once mended

    // This has 21 successor names, one past the limit. Column 55 is the 'u', the 21st name, and
    // the caret sits under it.
    TempFile tooMany("1: a -> Size {a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u} end");
    EXPECT_EQ(load(tooMany.path()), "too many successor names (limit is 20)\nError in parsing\n"
                                    + tooMany.path() + ":1:55: too many successor names (limit is 20)\n"
                                    "  1: 1: a -> Size {a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u} end\n"
                                    "                                                           ^\n");

    EXPECT_EQ(load(good.path()).rfind("Predecessor: a\n", 0), 0u);
    ASSERT_EQ(loadedGrammar.ruleCount, 1);
    // The failed parses took no index, and the file loaded last is loaded
    // again: its draw keeps index 0.
    EXPECT_EQ(loadedGrammar.rules[0].actionLists->lists[0].actions[0].params[0].tokens[0].call->attributeIndex, 0);
    EXPECT_EQ(attributeCount, 1);
}

TEST_F(Loading, TextAfterEndIsNeverReadAndDoesNotLeak)
{
    // Unknown characters would be echoed if scanned, and a pending rule would
    // turn up in the next load.
    TempFile first("1: a -> Size end # $ 2: leaked -> Size end");
    TempFile second("1: b -> Comp end");
    // Had the scanner read past 'end', the unknown characters '#' and '$' would appear in the
    // printed text.
    EXPECT_EQ(load(first.path()).find_first_of("#$"), std::string::npos);
    ASSERT_EQ(loadedGrammar.ruleCount, 1);
    // Only rule b may appear here; a rule left pending from the first file would show up in this
    // load.
    load(second.path());
    ASSERT_EQ(loadedGrammar.ruleCount, 1);
    EXPECT_STREQ(loadedGrammar.rules[0].predecessor, "b");
}

TEST_F(Loading, TruncatedFileFailsAtEndOfInput)
{
    TempFile first("1: a -> Size");
    // The text is 12 characters long, so column 13 is the point where the input ends.
    EXPECT_EQ(load(first.path()), "syntax error\nError in parsing\n" + first.path()
                                      + ":1:13: unexpected end of file, expecting number or 'end'\n"
                                        "  1: 1: a -> Size\n"
                                        "                 ^\n");
    TempFile second("1: b -> Comp end");
    load(second.path());
    EXPECT_EQ(loadedGrammar.ruleCount, 1);
}

}  // namespace

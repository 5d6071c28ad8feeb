// A load that fails keeps its exact lines ("syntax error" or a capacity
// line, then "Error in parsing") and then says where, as compilers do:
// FILE:LINE:COLUMN, what was found and what was expected, the source line
// and a caret under the column.
#include "engine_fixtures.h"

#include <string>

namespace {

struct LocatedCase {
    const char* name;
    std::string text;
    std::string printed;  // FILE stands for the file's path
};

void PrintTo(const LocatedCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string withPath(std::string text, const std::string& path)
{
    for (size_t at; (at = text.find("FILE")) != std::string::npos;)
        text.replace(at, 4, path);
    return text;
}

std::string oneRuleTooMany()
{
    std::string text;
    for (int i = 0; i < 1001; ++i)
        text += std::to_string(i) + ": r" + std::to_string(i) + " -> Size\n";
    return text + "end\n";
}

const std::string SYNTAX = "syntax error\nError in parsing\n";

const LocatedCase locatedCases[] = {
    {"FirstColumn", "1: a -> Size(1)\n; 2: b -> Size end\n",
     SYNTAX + "FILE:2:1: unexpected ';', expecting number or 'end'\n"
              "  2: ; 2: b -> Size end\n"
              "     ^\n"},
    {"LastLineWithoutFinalNewline", "1: a -> Size(1)\n2: b -> Size(1 2) end",
     SYNTAX + "FILE:2:16: unexpected number, expecting ',' or ')'\n"
              "  2: 2: b -> Size(1 2) end\n"
              "                    ^\n"},
    // A tab is one column; the caret line repeats it, so the caret stands
    // under the column whatever a tab's width.
    {"Tabs", "1:\ta ->\tSize(1 2) end\n",
     SYNTAX + "FILE:1:16: unexpected number, expecting ',' or ')'\n"
              "  1: 1:\ta ->\tSize(1 2) end\n"
              "       \t    \t       ^\n"},
    // The scanner echoes the carriage return of line 1, as it always has;
    // the quoted line goes without its own.
    {"CarriageReturnLineEnds", "1: a -> Size(1)\r\n2: b -> Size(1 2)\r\nend\r\n",
     "\r" + SYNTAX + "FILE:2:16: unexpected number, expecting ',' or ')'\n"
                     "  2: 2: b -> Size(1 2)\n"
                     "                    ^\n"},
    // The end of the file is placed after the last word, not on the blank line below.
    {"EndOfFileAfterTheLastWord", "1: a -> Size(1)\n\n",
     SYNTAX + "FILE:1:16: unexpected end of file, expecting number or 'end'\n"
              "  1: 1: a -> Size(1)\n"
              "                    ^\n"},
    {"EmptyFile", "", SYNTAX + "FILE:1:1: unexpected end of file, expecting number\n"},
    // A UTF-8 character is one column (the scanner echoes it as it skips it).
    {"WideCharacterBeforeTheError", "1: a -> Size(1\xc3\xa9 2) end\n",
     "\xc3\xa9" + SYNTAX + "FILE:1:17: unexpected number, expecting ',' or ')'\n"
                           "  1: 1: a -> Size(1\xc3\xa9 2) end\n"
                           "                     ^\n"},
    {"MinusAfterAnAction", "1: a -> Translate(0, -1, 0) -1 end\n",
     SYNTAX + "FILE:1:29: unexpected '-', expecting number or 'end'\n"
              "  1: 1: a -> Translate(0, -1, 0) -1 end\n"
              "                                 ^\n"},
    {"UnknownFunction", "1: a -> Size(sqr(2)) end\n",
     SYNTAX + "FILE:1:14: unknown function 'sqr': sqrt, sin, cos, tan, abs, min, max, floor, ceil, pow, atan, atan2, "
              "asin, acos, log, exp, noise, occluded and randn are known\n"
              "  1: 1: a -> Size(sqr(2)) end\n"
              "                  ^\n"},
    // A shape is made with as many arguments as its rules take.
    {"CallWithTooFewArguments", "1: lot -> Size(2, 2, 2) { window(1) }\n2: window(w, h) -> Size(w, h, 0) end\n",
     "'window' is made with 1 argument here, but its rules take 2 (w, h)\nError in parsing\n"
     "FILE:1:27: 'window' is made with 1 argument here, but its rules take 2 (w, h)\n"
     "  1: 1: lot -> Size(2, 2, 2) { window(1) }\n"
     "                               ^\n"},
    {"ReplaceOfAShapeThatTakesArguments", "1: lot -> Replace(door)\n2: door(w) -> Size(w, 2, 0) end\n",
     "'door' is made with 0 arguments here, but its rules take 1 (w)\nError in parsing\n"
     "FILE:1:19: 'door' is made with 0 arguments here, but its rules take 1 (w)\n"
     "  1: 1: lot -> Replace(door)\n"
     "                       ^\n"},
    {"ArgumentsForAShapeWhoseRulesTakeNone", "1: lot -> Repeat(X, 2) { bay | wall(0.5) } end\n",
     "'wall' is made with 1 argument here, but its rules take none\nError in parsing\n"
     "FILE:1:32: 'wall' is made with 1 argument here, but its rules take none\n"
     "  1: 1: lot -> Repeat(X, 2) { bay | wall(0.5) } end\n"
     "                                    ^\n"},
    {"RulesOfOneShapeDisagree", "1: lot -> Replace(a)\n2: a(x) -> Size(x, 1, 1)\n3: a -> Size(1, 1, 1) end\n",
     "'a' takes 1 parameter in its rule on line 2, but 0 here: every rule of a shape takes the same\n"
     "Error in parsing\n"
     "FILE:3:4: 'a' takes 1 parameter in its rule on line 2, but 0 here: every rule of a shape takes the same\n"
     "  3: 3: a -> Size(1, 1, 1) end\n"
     "        ^\n"},
    {"LotTakesNoParameters", "1: lot(size) -> Size(size, 1, 1) end\n",
     "'lot' is where every building starts, made with no arguments: its rules take none\nError in parsing\n"
     "FILE:1:4: 'lot' is where every building starts, made with no arguments: its rules take none\n"
     "  1: 1: lot(size) -> Size(size, 1, 1) end\n"
     "        ^\n"},
    {"ParameterNamedTwice", "1: a(w, w) -> Size(w, 1, 1) end\n",
     SYNTAX + "FILE:1:9: parameter 'w' is named twice\n"
              "  1: 1: a(w, w) -> Size(w, 1, 1) end\n"
              "             ^\n"},
    {"NoiseArity", "1: a -> Size(noise(1, 2, 3, 4)) end\n",
     SYNTAX + "FILE:1:14: noise takes 1 to 3 arguments\n"
              "  1: 1: a -> Size(noise(1, 2, 3, 4)) end\n"
              "                  ^\n"},
    {"FunctionArity", "1: a -> Size(pow(2)) end\n",
     SYNTAX + "FILE:1:14: pow takes 2 arguments\n"
              "  1: 1: a -> Size(pow(2)) end\n"
              "                  ^\n"},
    {"UnknownFace", "1: a -> Comp(front: f, sides: s) end\n",
     SYNTAX + "FILE:1:24: unknown face 'sides': front, back, left, right, top, bottom, side or all\n"
              "  1: 1: a -> Comp(front: f, sides: s) end\n"
              "                            ^\n"},
    {"RoofOfNoType", "1: a -> Size(1, 2, 3) Roof(mansard, 30) end\n",
     SYNTAX + "FILE:1:23: Roof needs its type first: gable, hip, shed, pyramid or flat\n"
              "  1: 1: a -> Size(1, 2, 3) Roof(mansard, 30) end\n"
              "                           ^\n"},
    {"OnlyTheFirstMistake", "1: a -> Size(1 2)\n2: b -> Size(-1) end\n",
     SYNTAX + "FILE:1:16: unexpected number, expecting ',' or ')'\n"
              "  1: 1: a -> Size(1 2)\n"
              "                    ^\n"},
    {"MissingProbability", "1: a -> Size(1) : 0.5 -> Size(2) end\n",
     SYNTAX + "FILE:1:34: unexpected 'end', expecting operation or ':'\n"
              "  1: 1: a -> Size(1) : 0.5 -> Size(2) end\n"
              "                                      ^\n"},
    // A misspelt operation reads as a name: the word and the operation it is
    // nearest to follow the place.
    {"MisspeltOperationAfterAnAction", "1: lot -> Size(20, 10, 20) Textur(brick.bmp)\nend\n",
     SYNTAX + "FILE:1:28: unexpected name, expecting number or 'end'\n"
              "  1: 1: lot -> Size(20, 10, 20) Textur(brick.bmp)\n"
              "                                ^\n"
              "'Textur' is not an operation; did you mean 'Texture'?\n"},
    {"MisspeltFirstAction", "1: lot -> tarnslate(1, 2, 3) end\n",
     SYNTAX + "FILE:1:11: unexpected name, expecting operation\n"
              "  1: 1: lot -> tarnslate(1, 2, 3) end\n"
              "               ^\n"
              "'tarnslate' is not an operation; did you mean 'Translate'?\n"},
    {"UnknownWordWhereAnActionStarts", "1: lot -> Paint(red) end\n",
     SYNTAX + "FILE:1:11: unexpected name, expecting operation\n"
              "  1: 1: lot -> Paint(red) end\n"
              "               ^\n"
              "'Paint' is not an operation\n"},
    // Inside an expression a misspelt rand reads as an unknown function.
    {"MisspeltRandInAnExpression", "1: lot -> Size(rnd(1, 2), 1, 1) end\n",
     SYNTAX + "FILE:1:16: unknown function 'rnd': sqrt, sin, cos, tan, abs, min, max, floor, ceil, pow, atan, "
              "atan2, asin, acos, log, exp, noise, occluded and randn are known\n"
              "  1: 1: lot -> Size(rnd(1, 2), 1, 1) end\n"
              "                    ^\n"
              "'rnd' is not an operation; did you mean 'rand'?\n"},
    // A rule without its number is no misspelt operation.
    {"RuleWithoutItsNumber", "1: lot -> Size(1, 1, 1) { mass }\nmass -> Size(2, 2, 2) end\n",
     SYNTAX + "FILE:2:1: unexpected name, expecting number or 'end'\n"
              "  2: mass -> Size(2, 2, 2) end\n"
              "     ^\n"},
    // Capacity lines carry the place of what went over the limit.
    {"TextureNameTooLong", "1: a -> Texture(tttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt.bmp) end\n",
     "name too long: tttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt.bmp (limit is 63 characters)\nError in parsing\n"
     "FILE:1:17: name too long: tttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt.bmp (limit is 63 characters)\n"
     "  1: 1: a -> Texture(tttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt.bmp) end\n"
     "                     ^\n"},
    {"TooManyRules", oneRuleTooMany(),
     "too many rules (limit is 1000)\nError in parsing\n"
     "FILE:1001:1: too many rules (limit is 1000)\n"
     "  1001: 1000: r1000 -> Size\n"
     "        ^\n"},
    // 50 operands and 49 operators, then a 51st operand and the 101st token.
    {"TooManyTokensAtTheOperator", "1: a -> Size(1, 2,\n  1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1 + 2)\nend\n",
     "too many tokens in an expression (limit is 100)\nError in parsing\n"
     "FILE:2:103: too many tokens in an expression (limit is 100)\n"
     "  2:   1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1 + 2)\n"
     "                                                                                                           ^\n"},
    {"TooManyParameters", "1: a -> Size(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21) end",
     "too many parameters (limit is 20)\nError in parsing\n"
     "FILE:1:65: too many parameters (limit is 20)\n"
     "  1: 1: a -> Size(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21) end\n"
     "                                                                     ^\n"},
};

class LocatedErrors : public EngineTest, public testing::WithParamInterface<LocatedCase> {};

TEST_P(LocatedErrors, ExactLinesThenThePlace)
{
    const LocatedCase& c = GetParam();
    TempFile file(c.text);
    testing::internal::CaptureStdout();
    const bool loaded = loadGrammar(file.path());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(printed, withPath(c.printed, file.path()));
    EXPECT_EQ(loadedGrammar.ruleCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Loading, LocatedErrors, testing::ValuesIn(locatedCases),
                         [](const testing::TestParamInfo<LocatedCase>& info) { return info.param.name; });

// The hint is words only, and a failed load takes no attribute numbers:
// the draws numbered before the misspelt word are free for the next load.
TEST_F(LocatedErrors, AMisspeltOperationTakesNoRandomSites)
{
    TempFile misspelt("1: lot -> Size(rand(1, 2), 1, 1) Textur(brick.bmp) end\n");
    attributeCount = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(loadGrammar(misspelt.path()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(attributeCount, 0);
}

TEST_F(LocatedErrors, DeepParenthesesSayWhereTheStackRanOut)
{
    TempFile file("1: a -> Size(" + std::string(12000, '(') + "1" + std::string(12000, ')') + ") end");
    testing::internal::CaptureStdout();
    loadGrammar(file.path());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("memory exhausted\nError in parsing\n" + file.path()
                                + ":1:10008: parentheses nested too deeply\n", 0),
              0u);
}

}  // namespace

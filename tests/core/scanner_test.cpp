#include "grammar/scanner.h"
#include "tests/test_grammar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Every token of the text up to the end of input, one word each:
// "op1", "id:X", "num:-3", "->", "end", or the character itself.
std::string scanAll(const std::string& text)
{
    std::FILE* file = textFile(text);
    startScanner(file);
    std::ostringstream out;
    for (Token t = scanToken(); t.kind != TOKEN_END_OF_INPUT; t = scanToken()) {
        if (out.tellp() > 0)
            out << ' ';
        switch (t.kind) {
        case TOKEN_OPERATION: out << "op" << t.operation; break;
        case TOKEN_IDENTIFIER: out << "id:" << t.text; break;
        case TOKEN_NUMBER: out << "num:" << t.number; break;
        case TOKEN_ARROW: out << "->"; break;
        case TOKEN_END_OF_GRAMMAR: out << "end"; break;
        default: out << static_cast<char>(t.kind); break;
        }
    }
    stopScanner();
    std::fclose(file);
    return out.str();
}

struct ScanCase {
    const char* name;
    const char* text;
    const char* tokens;
    const char* printed;  // what the scanner wrote to standard output
};

void PrintTo(const ScanCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScannerCases : public testing::TestWithParam<ScanCase> {};

TEST_P(ScannerCases, TokensAndOutput)
{
    const ScanCase& c = GetParam();
    testing::internal::CaptureStdout();
    std::string tokens = scanAll(c.text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.text;
    EXPECT_EQ(tokens, c.tokens) << c.text;
}

const ScanCase scanCases[] = {
    // Keywords map to operation ids, in every spelling the language has.
    {"AllKeywords", "Comp Subdiv Size rand Replace Texture Repeat [ ] Translate RX RY RZ Model Assign",
     "op0 op1 op2 op3 op4 op5 op6 op7 op8 op9 op10 op11 op12 op13 op14", ""},
    // Keywords are whole tokens only by the longest match.
    {"KeywordsAreWholeTokens", "Sizes Size2 Size.x Rand randx endx end_ RXY", 
     "id:Sizes id:Size2 id:Size.x id:Rand id:randx id:endx id:end_ id:RXY", ""},
    {"End", "end", "end", ""},
    {"EndThenCharacter", "end;", "end ;", ""},
    {"Identifiers", "_a Scope.sx brick.bmp", "id:_a id:Scope.sx id:brick.bmp", ""},
    // No blanks needed between tokens of a call.
    {"CallWithoutBlanks", "Subdiv(X,1^,2){a|b}", "op1 ( id:X , num:1 ^ , num:2 ) { id:a | id:b }", ""},
    // "~" negates, and the scanner shows the constant as it read it.
    {"TildeNegatesAndPrints", "1:lot->Size(~3,0,2)", "num:1 : id:lot -> op2 ( num:-3 , num:0 , num:2 )", "!!03\n"},
    {"TildeDecimals", "~2.5 ~0.1", "num:-2.5 num:-0.1", "!!02.5\n!!00.1\n"},
    {"LoneTilde", "~", "num:-0", "!!0\n"},
    // Operator characters never join an identifier or a number.
    {"OperatorEndsIdentifier", "Scope.sx-1", "id:Scope.sx - num:1", ""},
    {"ArrowVersusMinus", "-> - > -->", "-> - > - ->", ""},
    {"Operators", "+-*/<>=!", "+ - * / < > = !", ""},
    // The number pattern takes "[" and "]" in: two pushes need a blank.
    {"DoubleBracketIsANumber", "[[", "num:0", ""},
    {"SeparatedPushes", "[ [", "op7 op7", ""},
    {"EmptyBrackets", "[]", "num:0", ""},
    {"DigitThenBracket", "2]", "num:2", ""},
    {"BracketsInNumber", "1[2]", "num:1", ""},
    {"DecimalPrefixes", ".5 5. 1.5.2 007", "num:0.5 num:5 num:1.5 num:7", ""},
    {"CharactersNoRuleTakes", ". ; ^", ". ; ^", ""},
    // Characters that form no token are echoed and skipped.
    {"UnknownCharactersEchoed", "a # b\r\f$c", "id:a id:b id:c", "#\r\f$"},
    {"EmptyInput", "", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Scanner, ScannerCases, testing::ValuesIn(scanCases));

TEST(Scanner, StartsAfreshOnEachInput)
{
    // The first input is abandoned mid-way with text still buffered.
    std::FILE* first = textFile("Size pending Comp");
    startScanner(first);
    EXPECT_EQ(scanToken().kind, TOKEN_OPERATION);
    std::fclose(first);
    EXPECT_EQ(scanAll("Repeat"), "op6");
}

TEST(ScannerDeathTest, ReadErrorEndsTheProcessWithStatus2)
{
    // A stream opened for writing fails every read.
    std::FILE* writeOnly = std::fopen("/dev/null", "w");
    ASSERT_NE(writeOnly, nullptr);
    EXPECT_EXIT(
        {
            startScanner(writeOnly);
            scanToken();
        },
        testing::ExitedWithCode(2), "^input in flex scanner failed\n$");
    std::fclose(writeOnly);
}

}  // namespace

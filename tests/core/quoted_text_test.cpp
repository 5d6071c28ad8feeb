// Text from users' files quoted in messages: nothing a terminal acts on gets
// through raw, ordinary text and letters of any language read as written,
// long quotes are cut and say so, and the caret under a quoted grammar line
// stays under its column.
#include "base/quoted_text.h"
#include "grammar/diagnostics.h"

#include <gtest/gtest.h>

#include <string>

TEST(QuotedText, EscapesWhatATerminalActsOnAndPassesLetters)
{
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"ordinary text", "lot -> Size(20, 12) { mass }", "lot -> Size(20, 12) { mass }"},
        {"a tab", "a\tb", "a\tb"},
        {"escape", "red \x1b[31m!", "red \\x1b[31m!"},
        {"C1 control sequence introducer", "x\xc2\x9b" "31m", "x\\xc2\\x9b31m"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"carriage return and bell", "a\rb\a", "a\\x0db\\x07"},
        {"letters of other languages", "Fa\xc3\xa7" "ade \xe5\xa1\x94 \xf0\x9f\x8f\xa0", "Fa\xc3\xa7" "ade \xe5\xa1\x94 \xf0\x9f\x8f\xa0"},
        {"no-break space", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
        {"a lone continuation byte", "a\x80z", "a\\x80z"},
        {"a character cut short", "a\xe5\xa1", "a\\xe5\\xa1"},
        {"a too long form of '/'", "\xc0\xaf", "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(quotedText(c.text), c.shown);
    }
}

TEST(QuotedText, LongQuotesAreCutAndSaySo)
{
    const std::string line(1000, 'a');
    EXPECT_EQ(quotedText(line), std::string(MAX_QUOTE_CHARS, 'a') + "... (600 more bytes)");
    EXPECT_EQ(quotedText(line, 5), "aaaaa... (995 more bytes)");
    // Never in the middle of an escape or a letter.
    EXPECT_EQ(quotedText("ab\x1b", 4), "ab... (1 more bytes)");
    EXPECT_EQ(quotedText("ab\xc3\xa7", 2), "ab... (2 more bytes)");
    EXPECT_EQ(quotedText(std::string(MAX_QUOTE_CHARS, 'a')), std::string(MAX_QUOTE_CHARS, 'a'));
}

namespace {

std::string located(const std::string& line, int column)
{
    testing::internal::CaptureStdout();
    printLocated("g.grammar", SourcePos{1, column}, "error: here", {line});
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(QuotedText, TheCaretStaysUnderItsColumn)
{
    // Column 8 is the 'S': after "1: a" and the escape byte (5 columns,
    // 8 characters shown) and "é " (2 columns, 2 characters).
    EXPECT_EQ(located("1: a\x1b\xc3\xa9 Size", 8),
              "g.grammar:1:8: error: here\n"
              "  1: 1: a\\x1b\xc3\xa9 Size\n" + std::string(5 + 10, ' ') + "^\n");
    EXPECT_EQ(located("x\ty", 3), "g.grammar:1:3: error: here\n  1: x\ty\n      \t^\n");
    // Past the end of the line.
    EXPECT_EQ(located("ab", 4), "g.grammar:1:4: error: here\n  1: ab\n        ^\n");
    // In a line too long to quote whole, the part around the caret.
    const std::string longLine = std::string(900, 'a') + "Size" + std::string(100, 'b');
    const std::string shown = located(longLine, 901);
    const std::string quote = "  1: ..." + std::string(50, 'a') + "Size" + std::string(100, 'b') + "\n";
    EXPECT_NE(shown.find(quote), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n" + std::string(quote.size() - 1 - 104, ' ') + "^\n"), std::string::npos) << shown;
}

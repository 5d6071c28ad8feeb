/*
 * Checks OBJ and MTL text before Assimp's readers see it. plainLines rewrites raw bytes into
 * '\n'-ended lines the way those readers split them, and the checks must be given its output.
 * objLinesHold reads statements in order through nextStatement and counts v, vt and vn lines as it
 * goes, so a face can only refer to elements given above it. mtlLinesHold looks only at the first
 * statement.
 */
#include "engine/obj_text.h"

#include "base/quoted_text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

bool endsLine(char c)
{
    // The same four characters the readers end a line at; plainLines turns each into '\n'.
    return c == '\n' || c == '\r' || c == '\0' || c == '\f';
}

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> wordsOf(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    // Runs of spaces or tabs yield no empty words, and a blank line yields none at all.
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        const size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t')
            ++at;
        if (at > start)
            words.push_back(line.substr(start, at - start));
    }
    return words;
}

// A number as the OBJ reader counts one: it starts with a digit or a sign,
// and the whole word is the number.
bool isNumber(std::string_view word)
{
    // ".5" is refused for lacking a leading digit or sign; "1e3" passes because strtod consumes
    // the whole word.
    if (word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '+'))
        return false;
    const std::string text(word);
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// A whole index word ("12", "-3"); false for anything else.
bool readIndex(std::string_view word, long& index)
{
    // At most 18 characters keeps the value below 10^18, within a 64-bit long. A lone "-" and any
    // '+' are refused.
    if (word.empty() || word.size() > 18)
        return false;
    size_t at = word[0] == '-' ? 1 : 0;
    if (at == word.size())
        return false;
    index = 0;
    for (; at < word.size(); ++at) {
        if (!std::isdigit(static_cast<unsigned char>(word[at])))
            return false;
        index = index * 10 + (word[at] - '0');
    }
    if (word[0] == '-')
        index = -index;
    return true;
}

// Lines starting with these letters are statements to the OBJ reader, which
// looks at the first letter or two only: "fo 1 2 3" is a face to it.
bool readerTakesLetter(char c)
{
    // The keyword is never empty, so c is never '\0', which strchr would match against the
    // terminator.
    return std::strchr("vplfumgso", c) != nullptr;
}

// The words of the next line from `at` that is neither blank nor a comment;
// false at the end.
bool nextStatement(const std::string& lines, size_t& at, std::vector<std::string_view>& words)
{
    while (at < lines.size()) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos)
            end = lines.size();
        const std::string_view line(lines.data() + at, end - at);
        at = end + 1;
        // Because plainLines dropped leading spaces, an indented '#' line is skipped too.
        if (line.empty() || line[0] == '#')
            continue;
        words = wordsOf(line);
        if (!words.empty())
            return true;
    }
    return false;
}

}  // namespace

std::string plainLines(const std::string& bytes)
{
    std::string lines;
    lines.reserve(bytes.size() + 1);
    bool lineStart = true;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool lastOfLine = i + 1 == bytes.size() || endsLine(bytes[i + 1]);
        // Example: "f 1 \\\r\n2" becomes "f 1  2\n". The backslash and "\r\n" are skipped and a
        // space stands in for them, unless the joined line was still empty.
        if (c == '\\' && lastOfLine) {
            // Joined with the next line: skip the line end too.
            if (i + 1 < bytes.size()) {
                ++i;
                if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                    ++i;
            }
            if (!lineStart)
                lines += ' ';
            continue;
        }
        if (endsLine(c)) {
            // "\r\n" is one line end, but "\r\r" is two.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            lines += '\n';
            lineStart = true;
            continue;
        }
        // Dropping these lets the '#' test and the keyword checks look at column 0.
        if (lineStart && (c == ' ' || c == '\t'))
            continue;
        lineStart = false;
        lines += c;
    }
    // Every line, the last included, ends in '\n'.
    if (!lines.empty() && lines.back() != '\n')
        lines += '\n';
    return lines;
}

bool objLinesHold(const std::string& lines, std::string& problem)
{
    // Indexed by corner slot: position 0 of "v/vt/vn" checks counts[0], and so on.
    long counts[3] = {0, 0, 0};  // v, vt, vn
    bool someColoured = false, someNot = false;
    size_t at = 0;
    std::vector<std::string_view> words;
    while (nextStatement(lines, at, words)) {
        const std::string_view keyword = words[0];
        const int kind = keyword == "v" ? 0 : keyword == "vt" ? 1 : keyword == "vn" ? 2 : -1;
        if (kind >= 0) {
            const size_t numbers = words.size() - 1;
            for (size_t w = 1; w < words.size(); ++w)
                if (!isNumber(words[w])) {
                    problem = "a vertex line holds a word that is not a number";
                    return false;
                }
            // v takes 3, 4 or 6 numbers, and 6 marks a coloured vertex; vt takes 2 or 3; vn takes
            // exactly 3.
            const bool fits = kind == 0 ? numbers == 3 || numbers == 4 || numbers == 6
                : kind == 1            ? numbers == 2 || numbers == 3
                                       : numbers == 3;
            if (!fits) {
                problem = "a vertex line does not have the numbers it needs";
                return false;
            }
            if (kind == 0)
                (numbers == 6 ? someColoured : someNot) = true;
            ++counts[kind];
            continue;
        }
        if (keyword == "f" || keyword == "l" || keyword == "p") {
            if (words.size() < 2) {
                problem = "a face names no vertex";
                return false;
            }
            // Each corner is v, v/vt, v//vn or v/vt/vn, counting back from the
            // last one given when negative.
            for (size_t w = 1; w < words.size(); ++w) {
                std::string_view corner = words[w];
                for (int slot = 0; slot < 3 && !corner.empty(); ++slot) {
                    const size_t slash = corner.find('/');
                    const std::string_view part = corner.substr(0, slash);
                    corner = slash == std::string_view::npos ? std::string_view() : corner.substr(slash + 1);
                    // In "3//2" the empty middle part is skipped, so the 2 is checked against the
                    // normals.
                    if (part.empty() && slot == 1 && slash != std::string_view::npos)
                        continue;  // v//vn
                    long index = 0;
                    // With five vertices, "-1" resolves to 5. An unreadable part or index 0
                    // resolves to 0 and fails the range check.
                    const long resolved = readIndex(part, index) ? (index < 0 ? counts[slot] + 1 + index : index) : 0;
                    if (resolved < 1 || resolved > counts[slot]) {
                        problem = "a face refers to a vertex, texture coordinate or normal that is not there";
                        return false;
                    }
                    if (slash == std::string_view::npos)
                        break;
                    // A slash after the third part, as in "1/2/3/4", would give a fourth number.
                    if (slot == 2) {
                        problem = "a face corner has more than three numbers";
                        return false;
                    }
                }
            }
            continue;
        }
        // These statements pass unchecked.
        if (keyword == "usemtl" || keyword == "mtllib" || keyword == "o" || keyword == "g" || keyword == "s")
            continue;
        // Any other word beginning with a reader letter is refused, "vp" or "fo" for instance;
        // words with other first letters pass.
        if (readerTakesLetter(keyword[0])) {
            problem = "a line the OBJ reader would misread: '" + quotedText(keyword, 32) + "'";
            return false;
        }
    }
    if (someColoured && someNot) {
        problem = "some vertices have a colour and some not";
        return false;
    }
    return true;
}

bool mtlLinesHold(const std::string& lines, std::string& problem)
{
    size_t at = 0;
    std::vector<std::string_view> words;
    // An empty file passes, since the reader then has nothing to set.
    if (!nextStatement(lines, at, words) || words[0] == "newmtl")
        return true;
    problem = "its material file sets a material before it names one";
    return false;
}

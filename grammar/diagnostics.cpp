/*
 * Splits source text into lines, then prints a message at a file place with that line quoted and a
 * caret under its column. It also picks the nearest known name to a mistyped word and builds a
 * hint from it. The lines from sourceLines are what printLocated quotes, and nearestName's result
 * is what notAHint offers.
 */
#include "grammar/diagnostics.h"

#include "base/quoted_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

std::vector<std::string> sourceLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Empty text gives no lines, and a final newline adds no empty last line.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();  // the last line had no newline
        std::string line = text.substr(start, end - start);
        // A '\r' is dropped only before a newline, so CRLF files quote like LF ones.
        if (!line.empty() && line.back() == '\r' && end < text.size())
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void printLocated(const std::string& file, SourcePos at, const std::string& text,
                  const std::vector<std::string>& lines)
{
    std::string out = file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + text
        + "\n";
    if (at.line >= 1 && at.line <= static_cast<int>(lines.size())) {
        const std::string_view source = lines[at.line - 1];
        // The byte of the column: the continuation bytes of a UTF-8
        // character take no column, as the scanner counts.
        const int wanted = std::max(at.column, 1);
        int before = 0;  // columns before the caret's byte
        size_t caret = 0;
        // Trace for "héllo" at column 3: 'h' and the lead byte of 'é' take columns 1 and 2, its
        // second byte is skipped, and the caret stops at byte 3. A column past the end leaves
        // caret at the line's size.
        for (; caret < source.size(); ++caret) {
            if ((static_cast<unsigned char>(source[caret]) & 0xC0) == 0x80)
                continue;
            if (before + 1 == wanted)
                break;
            ++before;
        }
        // A line too long to quote whole is quoted from a little before the
        // caret when the caret would fall in the part cut off.
        size_t from = 0;
        std::string lead;
        const size_t whole = quotedBytes(source);
        if (whole < source.size() && caret >= whole) {
            // Starts up to MAX_QUOTE_CHARS/8 bytes before the caret, moved back to a lead byte so
            // no character is split.
            from = caret - std::min(caret, MAX_QUOTE_CHARS / 8);
            while (from > 0 && (static_cast<unsigned char>(source[from]) & 0xC0) == 0x80)
                --from;
            lead = "...";
        }
        const std::string margin = "  " + std::to_string(at.line) + ": ";
        // The caret line is padded with the margin, the lead and the blanks of the quoted text
        // before the caret, plus spaces for columns past the line's end, so the caret sits under
        // its character.
        out += margin + lead + quotedText(source.substr(from)) + "\n" + std::string(margin.size() + lead.size(), ' ')
            + quotedBlanks(source.substr(from, caret - from))
            + std::string(wanted - 1 - before, ' ') + "^\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// Edit distance with adjacent swaps (optimal string alignment), on lower case.
static int slipDistance(const std::string& a, const std::string& b)
{
    auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    const size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (size_t i = 0; i <= n; ++i)
        d[i][0] = static_cast<int>(i);
    for (size_t j = 0; j <= m; ++j)
        d[0][j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            // A swap of two neighbours costs 1, so "ab" to "ba" is 1, not 2.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

std::string nearestName(const std::string& word, const std::vector<std::string>& names)
{
    // A third of the word's length, at least 1: "Scope.xs" (8 characters) allows 2. A tie keeps
    // the earlier name, and no name within reach gives an empty result.
    const int allowed = std::max<int>(1, static_cast<int>(word.size()) / 3);
    std::string nearest;
    int best = allowed + 1;
    for (const std::string& name : names) {
        const int distance = slipDistance(word, name);
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

std::string notAHint(const std::string& word, const std::string& what, const std::string& nearest)
{
    std::string hint = "'" + word + "' is not " + what;
    if (!nearest.empty())
        hint += "; did you mean '" + nearest + "'?";
    return hint;
}

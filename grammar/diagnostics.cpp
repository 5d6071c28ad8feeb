#include "grammar/diagnostics.h"

#include <cstdio>

std::vector<std::string> sourceLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();  // the last line had no newline
        std::string line = text.substr(start, end - start);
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
        const std::string& source = lines[at.line - 1];
        const std::string margin = "  " + std::to_string(at.line) + ": ";
        out += margin + source + "\n" + std::string(margin.size(), ' ');
        // One blank per character before the column, a tab for a tab; the
        // continuation bytes of a UTF-8 character take no column.
        int column = 1;
        for (size_t i = 0; i < source.size() && column < at.column; ++i) {
            const unsigned char c = static_cast<unsigned char>(source[i]);
            if ((c & 0xC0) == 0x80)
                continue;
            out += c == '\t' ? '\t' : ' ';
            ++column;
        }
        out += std::string(at.column > column ? at.column - column : 0, ' ') + "^\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

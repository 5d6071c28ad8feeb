#include "base/quoted_text.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 character of two to four bytes at the
// start of `text` that is no control character, else 0.
std::size_t printableUtf8(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const auto continuation = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    const unsigned lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF && continuation(1))
        return lead == 0xC2 && byte(1) < 0xA0 ? 0 : 2;  // U+0080 to U+009F are the C1 controls
    if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0))
            return 0;  // too long a form, or a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))
            return 0;  // too long a form, or beyond U+10FFFF
        return 4;
    }
    return 0;
}

// One shown piece of text: `bytes` of the text at `at`, shown as `shown`
// characters, escaped or not.
struct Piece {
    std::size_t bytes;
    std::size_t shown;
    bool escaped;
};

Piece pieceAt(std::string_view text, std::size_t at)
{
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if ((c >= 0x20 && c < 0x7F) || c == '\t')
        return {1, 1, false};
    if (const std::size_t length = printableUtf8(text.substr(at)))
        return {length, 1, false};
    return {1, 4, true};
}

}  // namespace

std::size_t quotedBytes(std::string_view text, std::size_t limit)
{
    std::size_t at = 0, shown = 0;
    while (at < text.size()) {
        const Piece piece = pieceAt(text, at);
        if (shown + piece.shown > limit)
            break;
        shown += piece.shown;
        at += piece.bytes;
    }
    return at;
}

std::string quotedText(std::string_view text, std::size_t limit)
{
    const std::size_t whole = quotedBytes(text, limit);
    std::string out;
    out.reserve(whole);
    for (std::size_t at = 0; at < whole;) {
        const Piece piece = pieceAt(text, at);
        if (piece.escaped) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[at]));
            out += escape;
        } else {
            out.append(text.substr(at, piece.bytes));
        }
        at += piece.bytes;
    }
    if (whole < text.size())
        out += "... (" + std::to_string(text.size() - whole) + " more bytes)";
    return out;
}

std::string quotedBlanks(std::string_view text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const Piece piece = pieceAt(text, at);
        out.append(piece.shown, text[at] == '\t' ? '\t' : ' ');
        at += piece.bytes;
    }
    return out;
}

// Text from a user's file made safe to quote in a console message: a file
// must not be able to send escape sequences (or anything else a terminal
// acts on) to the user's terminal through a warning that quotes it.
//
// Printable ASCII and tabs pass unchanged, as do well-formed UTF-8
// characters from U+00A0 up, so that names written in any language read as
// written. Every other byte (control characters, DEL, the C1 controls such as
// U+009B, which some terminals take as an escape, and bytes that are not
// well-formed UTF-8) shows as \xNN. A quote longer than its limit is cut
// there, and says how much was left out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest quote, in characters shown: longer than any line of the
// sample grammars (358), far shorter than a file made of one line.
constexpr std::size_t MAX_QUOTE_CHARS = 400;

// The text as it may be shown; cut after `limit` characters shown, and then
// followed by "... (N more bytes)".
std::string quotedText(std::string_view text, std::size_t limit = MAX_QUOTE_CHARS);

// Blanks as wide as quotedText shows `text` (uncut), a tab for a tab: what
// stands before a caret under a quoted line.
std::string quotedBlanks(std::string_view text);

// How many bytes of `text` a quote of `limit` characters shows whole.
std::size_t quotedBytes(std::string_view text, std::size_t limit = MAX_QUOTE_CHARS);

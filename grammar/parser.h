// The grammar parser: builds a Grammar from a grammar file.
#pragma once

#include "grammar/model.h"

#include <cstdio>
#include <string>

// Parse results; the values are the parser's exit codes.
enum ParseResult {
    PARSE_OK = 0,
    PARSE_SYNTAX_ERROR = 1,  // also a file that exceeds a capacity of the model
    PARSE_STACK_EXHAUSTED = 2
};

// Where a parse failed and what was wrong there, e.g. "unexpected number,
// expecting ',' or ')'" or "too many rules (limit is 80)", and for a word
// written where an operation belongs, which one it may misspell ("'Textur'
// is not an operation; did you mean 'Texture'?"), else empty.
struct ParseError {
    SourcePos at;
    std::string what;
    std::string hint;
};

// Parse the grammar file `input` from where it stands, up to and including
// its "end"; nothing after "end" is read. On success `result` (which must be
// empty) receives the rules; on failure it stays empty, the reason has been
// printed as one line, and `error`, when given, receives the place. Random
// choices take attribute indices from attributeCount as they are read, also
// in a parse that fails later.
int parseGrammar(std::FILE* input, Grammar& result, ParseError* error = nullptr);

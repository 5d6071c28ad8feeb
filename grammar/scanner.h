// The grammar scanner: cuts a grammar file into tokens for the parser.
//
// The parser pulls tokens with nextToken(); scanToken() is the same stream
// with its value attached, for tests and diagnostics.
#pragma once

#include "grammar/model.h"

#include <cstdio>
#include <string>
#include <vector>

// Token kinds. Single characters are their own code; the word "end" and the
// arrow "->" travel as the codes of '@' and '~', which no pattern returns as
// a character. 260 and 261 are reserved and never produced.
constexpr int TOKEN_END_OF_INPUT = 0;
constexpr int TOKEN_END_OF_GRAMMAR = '@';
constexpr int TOKEN_ARROW = '~';
constexpr int TOKEN_OPERATION = 258;   // value: operation id 0 to 14
constexpr int TOKEN_IDENTIFIER = 259;  // value: the matched text
constexpr int TOKEN_NUMBER = 262;      // value: a float
constexpr int TOKEN_AND = 263;         // "&&" between two operands
constexpr int TOKEN_OR = 264;          // "||"

// Whether the scanner writes its notes to standard output: the "!!" line of
// a number with a leading "~" and the echo of characters that start no
// token. On by default; the loader turns them off for a quiet load.
extern bool scannerNotes;

// Start scanning `input` from where it stands, discarding any text still
// buffered from an earlier input.
void startScanner(std::FILE* input);

// Release the scanner's buffers. The next startScanner begins afresh.
void stopScanner();

// The parser's token source; the value is left in the parser's yylval.
int nextToken();

struct Token {
    int kind;           // a TOKEN_ code or a character code
    int operation;      // valid for TOKEN_OPERATION
    std::string text;   // valid for TOKEN_IDENTIFIER
    float number;       // valid for TOKEN_NUMBER
    SourcePos at;       // its first character; for the end of input, just after the last token
};

// The next token with its value.
Token scanToken();

// A character that no pattern takes, skipped (and echoed) by the scanner. A
// UTF-8 character stays whole. Carriage returns and form feeds are line-end
// matter, not strays.
struct StrayCharacter {
    SourcePos at;
    std::string text;
};

// The strays of the input since startScanner.
const std::vector<StrayCharacter>& scannedStrays();

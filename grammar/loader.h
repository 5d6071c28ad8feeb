// Reading grammar files, and their listing. Loading one into
// `loadedGrammar` is the session's (session/grammar_file.h).
#pragma once

#include "base/input_file.h"
#include "grammar/model.h"
#include "grammar/scanner.h"

#include <memory>
#include <string>
#include <vector>

// The file read whole and bounded first: the scanner would end the process
// on a read error (a folder), block on a pipe, or eat a device without end.
// False after the lines that say why it cannot be read: "File not found."
// for every file that cannot be opened, then "Cannot read PATH: " and the
// reason (a file that is missing, too).
bool readGrammarInput(const std::string& path, InputFile& input);

// Parse the text of the file at path into result (empty). A failure has
// printed the parser's own line; "Error in parsing" follows, then where the
// file went wrong, then the word that may misspell an operation.
bool parseGrammarText(const std::string& path, const std::string& text, Grammar& result);

// Read a grammar file into `result` (empty) without installing it, printing
// what a load prints when it fails. On success `lines` holds the file's
// lines and `strays` the characters the scanner skipped.
bool readGrammarFile(const std::string& path, Grammar& result, std::vector<std::string>& lines,
                     std::vector<StrayCharacter>& strays);

// A grammar file read into a grammar of its own, as the tools that do not
// install it read it (`check`): without the scanner's notes, since the
// stray characters come with their places instead. The grammar is released
// when the object goes.
struct UninstalledGrammar {
    explicit UninstalledGrammar(const std::string& path);
    ~UninstalledGrammar();
    UninstalledGrammar(const UninstalledGrammar&) = delete;
    UninstalledGrammar& operator=(const UninstalledGrammar&) = delete;

    std::unique_ptr<Grammar> grammar;
    std::vector<std::string> lines;      // valid when read
    std::vector<StrayCharacter> strays;  // valid when read
    bool read = false;                   // false after what a failed load prints
};

// Release everything the loaded grammar owns and leave it empty.
void clearGrammar();

// Write the listing of a grammar to standard output.
void printGrammar(const Grammar& grammar);

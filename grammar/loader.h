// Loading a grammar file into `loadedGrammar`, and its listing.
#pragma once

#include "grammar/model.h"
#include "grammar/scanner.h"

#include <string>
#include <vector>

// Replace the loaded grammar by the file's; report on standard output: the
// listing, or the failure with its place in the file, then the warnings of
// checkAfterLoad when set (grammar/check.h). A quiet load (verbose false)
// reports only failures: no listing, no warnings and none of the scanner's
// notes. True when the file loaded.
bool loadGrammar(const std::string& path, bool verbose = true);

// Read a grammar file into `result` (empty) without installing it, printing
// what a load prints when it fails. On success `lines` holds the file's
// lines and `strays` the characters the scanner skipped.
bool readGrammarFile(const std::string& path, Grammar& result, std::vector<std::string>& lines,
                     std::vector<StrayCharacter>& strays);

// Release everything the loaded grammar owns and leave it empty.
void clearGrammar();

// Write the listing of a grammar to standard output.
void printGrammar(const Grammar& grammar);

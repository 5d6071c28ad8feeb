// Loading a grammar file into `loadedGrammar`, and its listing.
#pragma once

#include "grammar/model.h"

#include <string>

// Replace the loaded grammar by the file's; report on standard output. A
// quiet load (verbose false) reports only failures: no listing and none of
// the scanner's notes. True when it loaded.
bool loadGrammar(const std::string& path, bool verbose = true);

// Release everything the loaded grammar owns and leave it empty.
void clearGrammar();

// Write the listing of a grammar to standard output.
void printGrammar(const Grammar& grammar);

// The grammar the window and `generate` work with: a file loaded into
// `loadedGrammar` as the window's load, key 'q', Reload on Save and
// `generate` load it, the file that key 'q' loads again, and the check that
// follows every load in the window.
#pragma once

#include "grammar/check.h"
#include "grammar/loader.h"

#include <string>

// Grammar file reloaded by key 'q': the last one loadGrammar could read,
// whether or not it parsed.
extern std::string grammarFileName;

// The check run after the listing of every successful load; null (the
// default) runs none. The window sets it.
extern const CheckOptions* checkAfterLoad;

// Replace the loaded grammar by the file's and read the assets it names;
// report on standard output: the listing, or the failure with its place in
// the file, then the warnings of checkAfterLoad when set.
//
// Loading the file loaded last again (key 'q', Reload on Save, Load Grammar
// of the same file) keeps the attribute numbers of the random choices that
// are the same (grammar/site_places.h), so that learned rules and out.arff
// keep meaning them; new ones are numbered on. When the choices changed, one
// line says which went and which came, and decision rules about one that
// went are switched off. A load that fails takes no numbers. A quiet load
// (verbose false) reports only failures and assets that cannot be read: no
// listing, no other warnings and none of the scanner's notes. True when the
// file loaded.
bool loadGrammar(const std::string& path, bool verbose = true);

// As at start-up: no file loaded, so the next load is no reload of one.
void forgetGrammarFile();

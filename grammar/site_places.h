// Where each attribute site of a grammar is written, so that an attribute
// named by the learner (att0) can be found in the grammar again:
// "att0: town.grammar:3:14 rand(8, 22)".
//
// A site is a rand call (its keyword's place and the call as written) or the
// choice among a rule's alternatives (the predecessor's place and the
// written probabilities). Its key is its place in the grammar's structure
// and what it draws, not its line: the rule (the Nth rule of its
// predecessor), the alternative (or the requirement), and the call as
// written without blanks (the Mth such call there); for a choice, the rule
// and its probabilities. A grammar edited elsewhere (a texture changed, a
// rule added above) keeps the keys of its sites; a site whose bounds or
// probabilities change gets another.
#pragma once

#include "grammar/model.h"

#include <map>
#include <string>
#include <vector>

struct AttributeSite {
    int index;         // its attribute index, the learner's attI
    SourcePos at;      // the rand keyword, or the rule's predecessor
    std::string text;  // "rand(8, 22)" as written, blanks joined, quoted safely
                       // (base/quoted_text.h); "choice of facade (0.5, 0.3, 0.2)"
    std::string key;   // its place in the structure and what it draws (above)
};

// The sites of a grammar in index order; `lines` are the lines of its file
// (sourceLines), from which the calls are quoted (without them, a call's
// text is its keyword alone).
std::vector<AttributeSite> attributeSites(const Grammar& grammar, const std::vector<std::string>& lines);

// Gives the sites of grammar the indices `renumbered` maps them to, by their
// present index; sites it does not name keep theirs.
void renumberSites(Grammar& grammar, const std::map<int, int>& renumbered);

// `marrowick check --sites`: read the grammar file without installing it
// (its sites numbered from the count so far, 0 in a fresh process) and
// print a line per site, "att0: FILE:3:14 rand(8, 22)", or
// "FILE: no random choices". Returns 0, or 2 after what a load prints when
// the file does not load.
int printGrammarSites(const std::string& path);

// An attribute's place by its index: "town.grammar:3:14 rand(8, 22)".
using SitePlaces = std::map<int, std::string>;
std::string sitePlace(const std::string& file, const AttributeSite& site);

// The places of the sites numbered since start-up, as grammars were loaded
// (session/grammar_file.h). A site numbered again keeps its place.
extern SitePlaces numberedSitePlaces;
// What an attribute index no grammar gave is said to be.
constexpr const char* UNNUMBERED_SITE = "not a random choice of the grammars loaded";

// "att0: town.grammar:3:14 rand(8, 22)", or "att0: " and `unknown` when
// places has none for it.
std::string attributeLine(int index, const SitePlaces& places, const std::string& unknown);

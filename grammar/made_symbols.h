// Which symbols an action gives the shapes it makes. The engine's operations
// push exactly these (tests/core/made_symbols_test.cpp holds every operation
// to it), and whatever reasons about which rules can run reads them here:
// the grammar check, the lot-carry analysis, the shader generator.
#pragma once

#include "grammar/model.h"

#include <string>
#include <vector>

// The symbols the engine itself names.
constexpr const char* AXIOM_SYMBOL = "lot";          // the start shape of every lot
constexpr const char* NOTHING_SYMBOL = "empty";      // a successor that makes no shape, where the operation says so
constexpr const char* TEXTURED_SYMBOL = "terminal";  // what Texture and Model make
constexpr const char* FINISHED_SYMBOL = "finished";  // Comp(sidefaces)'s top, an unnamed roof

struct MadeSymbol {
    std::string name;
    SourcePos at;  // where the name is written; the keyword for a symbol the operation names itself
};

// Comp(face: names, ...), whose faces chooseFaces (grammar/model.h) gives.
bool choosesFaces(const OperationCall& call);

// Every symbol the action may give a shape it pushes, in the order written,
// once each; "empty" only where the operation does push a shape of that
// name. Empty for operations that change the shape in place.
std::vector<MadeSymbol> madeSymbols(const Action& action);

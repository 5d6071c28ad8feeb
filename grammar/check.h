// The grammar check: mistakes that load without an error but show up only
// in the picture or in learning, each reported with its place in the file.
// The check reads the grammar; it never changes what a load or a generation
// does.
#pragma once

#include "grammar/model.h"

#include <string>
#include <vector>

enum class WarningKind {
    MissingTexture,       // a Texture image that is not in the texture folder (or no name)
    UnreadableTexture,    // there, but not an image the renderer can draw (the decoder's reason)
    UnmadeSymbol,         // a rule for a symbol that no rule makes and that is not "lot"
    SymbolWithoutRule,    // a symbol made but never rewritten: a plain brick box
    ProbabilitiesAbove,   // alternatives summing above 1: later ones are never chosen
    ProbabilitiesBelow,   // summing below 1: the other draws delete the shape
    IgnoredAlternatives,  // a first alternative without probability: the others never run
    LearningSlots,        // random choices beyond the learning slots
    Parameters,           // an operation with the wrong parameters or names for what it does
    UnknownVariable,      // a variable that is no Scope variable and is never assigned
    StrayCharacter,       // a character the scanner skips
    MissingAsset,         // a Model asset that is not in the asset folder
    UnreadableAsset,      // there, but not a mesh that can be read
    OverfullSplit,        // a Subdiv whose absolute parts overrun a scope of known size
    PackedImages          // an asset drawn without the images packed inside its file
};

struct GrammarWarning {
    WarningKind kind;
    SourcePos at;
    std::string message;  // e.g. "Size has 2 parameters but takes 3 (x, y, z)"
    std::string hint;     // a line after the place ("... did you mean 'Scope.sx'?"), or empty
};

// A fact the check states, not a mistake: no warning, no effect on the exit status.
struct CheckNote {
    SourcePos at;  // line 0: of the whole file
    std::string message;
};

struct CheckOptions {
    std::string textureFolder = "textures/";  // where Texture names are looked for
    // Why the file at path is no image the renderer can draw, empty when it
    // is. Null: "it cannot be opened" unless it opens for reading. The program
    // passes its image decoder's reason.
    std::string (*imageProblem)(const std::string& path) = nullptr;
    std::string assetFolder = "assets/";  // where Model names are looked for
    // Why folder + name cannot be drawn, empty when it can. Null: NO_SUCH_ASSET
    // unless it opens for reading. The program passes its asset reader.
    std::string (*assetProblem)(const std::string& folder, const std::string& name) = nullptr;
    // What `marrowick check` says of a city's lots, after the warnings and
    // before the closing line: at a place (a note with its line and caret),
    // or, at line 0, of the whole file. Null: nothing.
    CheckNote (*lotsNote)(const Grammar& grammar) = nullptr;
};

// The warnings of a grammar, in file order. `strays` are the characters the
// scanner skipped while reading it (scannedStrays()).
struct StrayCharacter;
std::vector<GrammarWarning> checkGrammar(const Grammar& grammar, const CheckOptions& options,
                                         const std::vector<StrayCharacter>& strays = {});

// The check's warnings about Model's assets alone: what a load that runs no
// check still says about them.
std::vector<GrammarWarning> assetWarnings(const Grammar& grammar, const CheckOptions& options);

// The warning for an asset that cannot be read (engine/asset_reader.h's problem,
// NO_SUCH_ASSET for one that is not there).
GrammarWarning assetWarning(const std::string& name, const std::string& folder, const std::string& problem,
                            SourcePos at);

// Each as "FILE:LINE:COLUMN: warning: ..." with its source line and caret,
// then its hint.
void printWarnings(const std::string& file, const std::vector<GrammarWarning>& warnings,
                   const std::vector<std::string>& lines);

// What `marrowick check FILE` does: read the file without installing it,
// print its failure as a load does, or its warnings and a closing line.
// Returns the exit status: 0 clean, 1 warnings, 2 the file does not load.
int checkGrammarFile(const std::string& path, const CheckOptions& options);


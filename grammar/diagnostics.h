// Messages that point into a grammar file, in the form compilers use:
//
//   grammars/house.grammar:3:24: unexpected number, expecting ',' or ')'
//     3: facade -> Subdiv(X, 1^ 4) { wall | door }
//                              ^
//
// The caret line repeats the tabs of the source line, so the caret stands
// under the column whatever width the terminal gives a tab.
#pragma once

#include "grammar/model.h"

#include <string>
#include <vector>

// The lines of a file's text without their line ends (a carriage return
// before a newline goes too).
std::vector<std::string> sourceLines(const std::string& text);

// "FILE:LINE:COLUMN: text", then the quoted source line and the caret when
// `lines` holds that line.
void printLocated(const std::string& file, SourcePos at, const std::string& text,
                  const std::vector<std::string>& lines);

// The name among `names` that `word` most likely misspells: the fewest
// letters inserted, deleted, changed or swapped, letter case aside, and at
// most a third of the word's letters (at least one). Empty when none is that
// near; the earlier name wins a tie.
std::string nearestName(const std::string& word, const std::vector<std::string>& names);

// "'Textur' is not an operation; did you mean 'Texture'?", without the
// question when `nearest` is empty. `what` is "an operation", "a scope
// variable".
std::string notAHint(const std::string& word, const std::string& what, const std::string& nearest);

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

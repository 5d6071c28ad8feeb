// The sizes the file itself fixes for its shapes, followed from the lot
// through the operations as far as they are known, for the grammar check:
// a Subdiv whose absolute parts do not fit a scope of such a size is a
// mistake the check can name before any building is made. A size that
// depends on a draw, a grammar variable, a position or the place in a split
// is not known, and nothing is said of what follows from it.
#pragma once

#include "grammar/check.h"

#include <vector>

// One warning per Subdiv whose absolute parts add up to more than the
// extent of a shape of known size that reaches it: the engine scales those
// parts down to fit and leaves the relative parts empty.
std::vector<GrammarWarning> overfullSplitWarnings(const Grammar& grammar);

// The value the engine gives an expression that depends on nothing but the
// numbers written in it (2, -5, 90 + 5); NaN when it depends on anything else.
float constantValue(const Expression& e);

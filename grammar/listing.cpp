// The listing printed after a successful load: the user's confirmation of
// what was read. Successor names, parameter values and attribute indices
// are deliberately left out.
#include "grammar/loader.h"
#include "grammar/walk.h"

#include <cstdio>
#include <locale>
#include <sstream>

void printGrammar(const Grammar& grammar)
{
    // A fresh stream, so probabilities print as a default stream prints a
    // float (0.7, 1, 0.333333) whatever was done to std::cout.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    forEachList(grammar, [&](const GrammarRule& rule, int l, const ActionList& list) {
        if (l == 0) {
            out << "Predecessor: " << rule.predecessor << '\n';
            if (rule.requirement.count > 0)
                out << "\tHas a requirement with " << rule.requirement.count << " operands.\n";
            out << "\tAction Lists:\n";
        }
        out << "\t\tActions:\n";
        for (int a = 0; a < actionCountOf(list); ++a) {
            const Action& action = list.actions[a];
            out << "\t\t\tID: " << action.ID << "\tNumParams: " << action.NumParams << "\tNumRep: " << action.NumRep
                << '\n';
        }
        out << "\t\tProbability: " << list.probability << '\n';
    });
    const std::string text = out.str();
    std::fwrite(text.data(), 1, text.size(), stdout);
}

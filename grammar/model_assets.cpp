/*
 * Collects the distinct asset names written as the first parameter of Model actions, in walk
 * order, each with the place where it first appears.
 */
#include "grammar/model_assets.h"

#include "grammar/walk.h"

#include <cstring>
#include <map>

std::vector<std::pair<std::string, SourcePos>> modelAssets(const Grammar& grammar)
{
    std::vector<std::pair<std::string, SourcePos>> names;
    std::map<std::string, bool> seen;
    forEachAction(grammar, [&](const GrammarRule&, const Action& action) {
        if (action.ID != OP_MODEL || action.NumParams < 1)
            return;
        const char* word = firstName(action.params[0]);
        // strnlen caps the name at NAME_SIZE bytes when no terminator comes sooner.
        const std::string name(word, strnlen(word, NAME_SIZE));
        // Empty names are skipped, and a repeated name keeps its first place because emplace then
        // fails.
        if (!name.empty() && seen.emplace(name, true).second)
            names.emplace_back(name, action.params[0].at);
    });
    return names;
}

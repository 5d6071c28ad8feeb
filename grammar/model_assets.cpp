#include "grammar/model_assets.h"

#include <cstring>
#include <map>

std::vector<std::pair<std::string, SourcePos>> modelAssets(const Grammar& grammar)
{
    std::vector<std::pair<std::string, SourcePos>> names;
    std::map<std::string, bool> seen;
    for (int r = 0; r < grammar.ruleCount; ++r) {
        const ActionListSet& set = *grammar.rules[r].actionLists;
        for (int l = 0; l < set.listCount; ++l)
            for (int a = 0; a < set.lists[l].actionCount; ++a) {
                const Action& action = set.lists[l].actions[a];
                if (action.ID != OP_MODEL || action.NumParams < 1)
                    continue;
                const char* word = firstName(action.params[0]);
                const std::string name(word, strnlen(word, NAME_SIZE));
                if (!name.empty() && seen.emplace(name, true).second)
                    names.emplace_back(name, action.params[0].at);
            }
    }
    return names;
}

// Walks over a grammar's rules, alternatives and actions, within the counts
// each record declares and its capacity, so that a record the parser left
// half made (as a failed load does) is never read past its end.
#pragma once

#include "grammar/model.h"

inline int ruleCountOf(const Grammar& grammar)
{
    return grammar.ruleCount < 0 ? 0 : grammar.ruleCount < MAX_RULES ? grammar.ruleCount : MAX_RULES;
}

// visit(rule, l, list) for every alternative l of every rule, in file order.
template <typename Visit>
void forEachList(const Grammar& grammar, Visit visit)
{
    for (int r = 0; r < ruleCountOf(grammar); ++r) {
        const GrammarRule& rule = grammar.rules[r];
        if (!rule.actionLists)
            continue;
        const int lists = rule.actionLists->listCount < MAX_ALTERNATIVES ? rule.actionLists->listCount
                                                                          : MAX_ALTERNATIVES;
        for (int l = 0; l < lists; ++l)
            visit(rule, l, rule.actionLists->lists[l]);
    }
}

// The number of actions of a list that may be read.
inline int actionCountOf(const ActionList& list)
{
    const int count = list.actionCount < MAX_ACTIONS ? list.actionCount : MAX_ACTIONS;
    return count < 0 ? 0 : count < static_cast<int>(list.actions.size()) ? count
                                                                          : static_cast<int>(list.actions.size());
}

// visit(rule, action) for every action of every alternative, in file order.
template <typename Visit>
void forEachAction(const Grammar& grammar, Visit visit)
{
    forEachList(grammar, [&](const GrammarRule& rule, int, const ActionList& list) {
        for (int a = 0; a < actionCountOf(list); ++a)
            visit(rule, list.actions[a]);
    });
}

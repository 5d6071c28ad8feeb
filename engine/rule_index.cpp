/*
 * Groups rule indices by predecessor symbol in an open-addressed hash table, each group naming a
 * contiguous run of the flat rules array.
 */
#include "engine/rule_index.h"

#include <cstring>

namespace {

Symbol predecessorOf(const GrammarRule& rule)
{
    return Symbol(std::string_view(rule.predecessor, strnlen(rule.predecessor, NAME_SIZE)));
}

}  // namespace

RuleIndex::RuleIndex(const Grammar& grammar)
{
    const int ruleCount = grammar.ruleCount < MAX_RULES ? grammar.ruleCount : MAX_RULES;
    std::size_t size = 8;
    // A power of two at least twice the rule count, e.g. 10 rules give 32, so masking wraps
    // probes.
    while (size < 2 * static_cast<std::size_t>(ruleCount))
        size *= 2;
    groups.resize(size);
    const std::size_t mask = size - 1;

    // Count the rules of each predecessor, place the groups, then fill them.
    std::vector<Group*> groupOfRule(ruleCount);
    for (int r = 0; r < ruleCount; ++r) {
        const uint32_t id = predecessorOf(grammar.rules[r]).id();
        std::size_t k = placeOf(id, mask);
        // Linear probing: an empty slot or one holding this symbol ends the search.
        while (groups[k].count > 0 && groups[k].symbol != id)
            k = (k + 1) & mask;
        groups[k].symbol = id;
        ++groups[k].count;
        groupOfRule[r] = &groups[k];
    }
    int first = 0;
    for (Group& group : groups) {
        group.first = first;
        first += group.count;
    }
    rules.resize(ruleCount);
    std::vector<int> filled(size, 0);
    for (int r = 0; r < ruleCount; ++r) {
        Group& group = *groupOfRule[r];
        // Per-slot fill counts keep each group's rules in grammar order.
        rules[group.first + filled[&group - groups.data()]++] = r;
    }
}

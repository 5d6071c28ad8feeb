// The rules of a grammar by predecessor: a rewrite finds the rules of its
// symbol, in file order, without comparing names with every rule.
#pragma once

#include "scene/symbol.h"
#include "grammar/model.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class RuleIndex {
public:
    explicit RuleIndex(const Grammar& grammar);

    // The rules of one predecessor, in file order.
    struct Rules {
        const int* begin;
        const int* end;
        bool empty() const { return begin == end; }
        // The first of them after rule `after` (-1 for the first); -1 when none.
        int after(int rule) const
        {
            for (const int* r = begin; r != end; ++r)
                if (*r > rule)
                    return *r;
            return -1;
        }
    };
    // Inline: every rewrite looks its symbol up.
    Rules rulesOf(Symbol symbol) const
    {
        const std::size_t mask = groups.size() - 1;
        for (std::size_t k = placeOf(symbol.id(), mask);; k = (k + 1) & mask) {
            const Group& group = groups[k];
            if (group.count == 0)
                return Rules{nullptr, nullptr};
            if (group.symbol == symbol.id()) {
                const int* first = rules.data() + group.first;
                return Rules{first, first + group.count};
            }
        }
    }

private:
    struct Group {
        uint32_t symbol;  // id of the predecessor; valid when count > 0
        int first = 0;    // the group's rules are rules[first] .. rules[first + count - 1]
        int count = 0;    // 0: a free place
    };

    // Fibonacci hashing spreads consecutive ids over the table.
    static std::size_t placeOf(uint32_t id, std::size_t mask) { return (id * 2654435769u) & mask; }

    std::vector<Group> groups;  // open addressing by symbol id; a power of two, at most half full
    std::vector<int> rules;     // rule numbers, grouped by predecessor, in file order in a group
};

#include "engine/derivation.h"

#include "engine/engine_state.h"
#include "engine/expression.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "engine/rule_statistics.h"

#include <cstring>
#include <iostream>

// Rewrites counted in the derivation under way; reset when it ends, so that
// a caller driving deriveStep until the work stack is empty gets the same
// bound as derive().
static long rewrites = 0;

// The one-line notes of a derivation that ran into a guard, printed when it ends.
static void finishDerivation()
{
    rewrites = 0;
    if (const int hits = takeRedrawLimitHits())
        std::cout << "Decision rules rejected every redraw at " << hits
                  << " draws: the last values were kept\n";
    const OperationFaults faults = takeOperationFaults();
    if (faults.emptyPops)
        std::cout << "Pop without a matching push ignored " << faults.emptyPops << " times\n";
    if (faults.droppedPushes)
        std::cout << "Push ignored " << faults.droppedPushes << " times: the scope stack holds "
                  << derivationLimits.scopeStack << " entries\n";
}

int applyRule(const GrammarRule& rule, BuildingComponent& comp,
              std::vector<BuildingComponent>& active)
{
    if (!rule.actionLists)
        return -1;
    const ActionListSet& set = *rule.actionLists;
    const int listCount = set.listCount < MAX_ALTERNATIVES ? set.listCount : MAX_ALTERNATIVES;
    int chosen = 0;
    if (set.lists[0].probability >= 0.0001) {
        // A stochastic rule: r in [0, 1] against the cumulative probabilities;
        // r at or above the last one chooses nothing.
        const float r = drawAtSite(set.attributeIndex, [] {
            return static_cast<float>(nextRandom()) / static_cast<float>(RANDOM_MAX);
        });
        chosen = -1;
        for (int k = 0; k < listCount; ++k) {
            if (r < set.lists[k].probability) {
                chosen = k;
                break;
            }
        }
        if (chosen < 0)
            return -1;
    }
    const ActionList& list = set.lists[chosen];
    const int actionCount = list.actionCount < MAX_ACTIONS ? list.actionCount : MAX_ACTIONS;
    for (int a = 0; a < actionCount; ++a)
        applyAction(list.actions[a], comp, active);
    return chosen;
}

void deriveStep(const Grammar& grammar, std::vector<BuildingComponent>& active,
                std::vector<BuildingComponent>& final)
{
    if (active.empty())
        return;
    RuleStatistics* const statistics = ruleStatistics;
    const int maker = statistics ? statistics->takeMaker(active.size()) : -1;
    BuildingComponent comp = std::move(active.back());
    active.pop_back();
    currentComponent = &comp;
    publishScope(comp);
    bool matched = false;
    // Every matching rule applies, in file order, each to comp as the rules
    // before it left it.
    const int ruleCount = grammar.ruleCount < MAX_RULES ? grammar.ruleCount : MAX_RULES;
    for (int i = 0; i < ruleCount; ++i) {
        const GrammarRule& rule = grammar.rules[i];
        // comp.symbol is read afresh for every rule: a Pop may have changed it.
        const char* symbol = comp.symbol.c_str();
        if (symbol[0] != rule.predecessor[0] || std::strncmp(symbol, rule.predecessor, NAME_SIZE) != 0)
            continue;
        if (rule.requirement.count != 0 && !(evaluate(rule.requirement) > 0.0f))
            continue;
        const size_t before = active.size();
        const int chosen = applyRule(rule, comp, active);
        matched = true;
        if (statistics)
            statistics->noteApplied(i, chosen, active.size() - before);
    }
    currentComponent = nullptr;
    if (!matched) {
        if (statistics)
            statistics->noteFinished(maker, comp.symbol);
        final.push_back(std::move(comp));
    }

    ++rewrites;
    if (rewrites >= derivationLimits.rewrites && !active.empty()) {
        std::cout << "Derivation stopped after " << rewrites
                  << " rewrites: the grammar does not terminate\n";
        active.clear();
    } else if (active.size() + final.size() >= derivationLimits.components && !active.empty()) {
        std::cout << "Derivation stopped at " << active.size() + final.size()
                  << " components: the grammar does not terminate\n";
        active.clear();
    }
    if (active.empty())
        finishDerivation();
}

std::vector<BuildingComponent> derive(const Grammar& grammar, const BuildingComponent& axiom)
{
    std::vector<BuildingComponent> active;
    std::vector<BuildingComponent> final;
    active.reserve(64);
    final.reserve(512);
    active.push_back(axiom);
    rewrites = 0;
    while (!active.empty())
        deriveStep(grammar, active, final);
    return final;
}

/*
 * Runs the rewrite loop: run() puts the axiom on a work stack and calls step() until it empties;
 * each step pops the last component, applies every rule of its symbol whose requirement holds, and
 * moves it to the finished list when none applies. The constructor interns every action's names
 * once and builds an occlusion index only for grammars that ask occluded(). applyRule picks one
 * alternative, by a draw for stochastic rules, and runs its actions. lend and takeBack expose the
 * derivation's call values and occlusion index through the state for one step only; finish prints
 * and clears what the guards and operations counted.
 */
#include "engine/derivation.h"

#include "engine/engine_state.h"
#include "engine/expression.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "engine/rule_statistics.h"
#include "grammar/walk.h"
#include "rules/decision_rules.h"

#include <iostream>

// A derivation's rewrites are counted in its state and reset when it ends,
// so that a caller driving deriveStep until the work stack is empty gets the
// same bound as derive().
void Derivation::finish()
{
    state.rewrites = 0;
    std::ostream& out = state.notes ? *state.notes : std::cout;
    if (const int hits = state.redrawLimitHits)
        out << "Decision rules rejected every redraw at " << hits << " draws: the last values were kept\n";
    if (const int hits = state.searchLimitHits)
        out << "Decision rules could not decide within " << DECISION_SEARCH_STEPS << " steps at " << hits
            << " draws: those draws were kept\n";
    state.redrawLimitHits = 0;
    state.searchLimitHits = 0;
    // Copied and cleared before printing, so the notes cover this derivation alone and the next
    // one starts at zero.
    const OperationFaults faults = state.faults;
    state.faults = OperationFaults();
    if (faults.emptyPops)
        out << "Pop without a matching push ignored " << faults.emptyPops << " times\n";
    if (faults.droppedPushes)
        out << "Push ignored " << faults.droppedPushes << " times: the scope stack holds " << state.limits.scopeStack
            << " entries\n";
    if (faults.overfullSplits)
        out << "Subdiv's fixed parts were larger than the scope " << faults.overfullSplits
            << " times: they were scaled to fit and the relative parts left empty\n";
    if (faults.roofAngles)
        out << "Roof's angle was outside 0 to " << ROOF_ANGLE_MAX << " degrees " << faults.roofAngles
            << " times: those roofs were made at the nearer bound\n";
    if (faults.flatRoofs)
        out << "Roof could not be made on lot " << static_cast<long>(state.lot.index) << " ("
            << faults.flatRoofReason << "): " << (faults.flatRoofs > 1 ? std::to_string(faults.flatRoofs) + " roofs were" : "it was")
            << " made flat\n";
}

Derivation::Derivation(const Grammar& grammar) : Derivation(grammar, defaultDerivationState()) {}

Derivation::Derivation(const Grammar& grammar, DerivationState& state)
    : grammar(grammar), state(state), index(grammar)
{
    state.splitPlaceInScope = !assignsSplitPlace(grammar);
    // The occlusion index exists only when the grammar calls occluded() somewhere; otherwise every
    // step skips registering shapes.
    if (firstCallOf(grammar, FN_OCCLUDED).line != 0)
        occlusion = std::make_unique<OcclusionIndex>();
    // Rule and action counts are clamped to the fixed bounds exactly as applyRule clamps them, so
    // both walk the same entries of names.
    const int ruleCount = grammar.ruleCount < MAX_RULES ? grammar.ruleCount : MAX_RULES;
    firstNames.assign(static_cast<std::size_t>(ruleCount) * MAX_ALTERNATIVES, 0);
    for (int r = 0; r < ruleCount; ++r) {
        if (!grammar.rules[r].actionLists)
            continue;
        const ActionListSet& set = *grammar.rules[r].actionLists;
        for (int k = 0; k < MAX_ALTERNATIVES; ++k) {
            // Every alternative records where its names begin, even an empty one; alternative 1 of
            // rule 2 is entry 2 * MAX_ALTERNATIVES + 1.
            firstNames[r * MAX_ALTERNATIVES + k] = static_cast<int>(names.size());
            const ActionList& list = set.lists[k];
            const int actionCount = list.actionCount < MAX_ACTIONS ? list.actionCount : MAX_ACTIONS;
            for (int a = 0; a < actionCount; ++a)
                names.emplace_back(list.actions[a]);
        }
    }
}

int Derivation::applyRule(int r, BuildingComponent& comp, std::vector<BuildingComponent>& active)
{
    const GrammarRule& rule = grammar.rules[r];
    if (!rule.actionLists)
        return -1;
    const ActionListSet& set = *rule.actionLists;
    const int listCount = set.listCount < MAX_ALTERNATIVES ? set.listCount : MAX_ALTERNATIVES;
    int chosen = 0;
    // At or below 0.0001 the first alternative's probability marks the rule deterministic:
    // alternative 0 runs and nothing is drawn here.
    if (set.lists[0].probability >= 0.0001) {
        // A stochastic rule: r in [0, 1] against the cumulative probabilities;
        // r at or above the last one chooses nothing.
        RandomGenerator& random = state.random;
        const float draw = drawAtSite(state, set.attributeIndex, [&random] {
            return static_cast<float>(random.next()) / static_cast<float>(RANDOM_MAX);
        });
        chosen = -1;
        for (int k = 0; k < listCount; ++k) {
            // With cumulative probabilities 0.3 and 1.0, a draw of 0.25 chooses alternative 0 and
            // 0.6 alternative 1; with 0.3 and 0.8, a draw of 0.9 chooses none.
            if (draw < set.lists[k].probability) {
                chosen = k;
                break;
            }
        }
        if (chosen < 0)
            return -1;
    }
    const ActionList& list = set.lists[chosen];
    // Each action is applied with its own interned names, found at the same position in names.
    const ActionNames* listNames = names.data() + firstNames[r * MAX_ALTERNATIVES + chosen];
    const int actionCount = list.actionCount < MAX_ACTIONS ? list.actionCount : MAX_ACTIONS;
    for (int a = 0; a < actionCount; ++a)
        applyAction(state, list.actions[a], listNames[a], comp, active);
    return chosen;
}

void Derivation::lend()
{
    state.callValues = &callValues;
    state.occlusion = occlusion.get();
}

void Derivation::takeBack()
{
    // successorCalls is cleared as well, though lend never sets it, so nothing the step's actions
    // left there outlives the step.
    state.callValues = nullptr;
    state.successorCalls = nullptr;
    state.occlusion = nullptr;
}

void Derivation::step(std::vector<BuildingComponent>& active, std::vector<BuildingComponent>& final)
{
    if (active.empty())
        return;
    lend();
    RuleStatistics* const statistics = state.statistics;
    const int maker = statistics ? statistics->takeMaker(active.size()) : -1;
    Symbol symbol = active.back().symbol;
    RuleIndex::Rules rules = index.rulesOf(symbol);
    // A symbol without rules is finished as it stands, moved from active to final without a copy.
    if (rules.empty()) {
        // Finished as it is: moved once, its scope published as for any rewrite.
        publishScope(state, active.back());
        if (statistics)
            statistics->noteFinished(maker, symbol);
        final.push_back(std::move(active.back()));
        active.pop_back();
    } else {
        // Moved into a local before the rules push successors, so currentComponent keeps pointing
        // at live data when active reallocates.
        BuildingComponent comp = std::move(active.back());
        active.pop_back();
        state.currentComponent = &comp;
        publishScope(state, comp);
        bool matched = false;
        // Every matching rule applies, in file order, each to comp as the
        // rules before it left it. A Pop may change comp.symbol: the rules
        // after one that did are those of the new symbol.
        for (int r = rules.after(-1); r >= 0; r = rules.after(r)) {
            const GrammarRule& rule = grammar.rules[r];
            // Only a requirement that evaluates above 0 lets the rule apply; a NaN result fails
            // the test too.
            if (rule.requirement.count != 0 && !(evaluate(state, rule.requirement) > 0.0f))
                continue;
            const size_t before = active.size();
            const int chosen = applyRule(r, comp, active);
            matched = true;
            // Only the successors this rule appended, from before onward, are registered in the
            // occlusion index.
            if (occlusion)
                for (size_t k = before; k < active.size(); ++k)
                    active[k].made = occlusion->add(active[k], comp.made);
            if (statistics)
                statistics->noteApplied(r, chosen, active.size() - before);
            // The next after(r) is asked of the new symbol's rules.
            if (comp.symbol != symbol) {
                symbol = comp.symbol;
                rules = index.rulesOf(symbol);
            }
        }
        state.currentComponent = nullptr;
        // matched is set even when a draw chose no alternative, so such a component is neither
        // rewritten nor moved to final.
        if (!matched) {
            if (statistics)
                statistics->noteFinished(maker, comp.symbol);
            final.push_back(std::move(comp));
        }
    }

    takeBack();
    // The guards act only while work remains; a derivation that ends on the limit is not reported.
    // With rewrites at 5000000, the 5000000th step stops the derivation if active still holds
    // components, which are dropped.
    const long rewrites = ++state.rewrites;
    if (rewrites >= state.limits.rewrites && !active.empty()) {
        (state.notes ? *state.notes : std::cout)
            << "Derivation stopped after " << rewrites << " rewrites: the grammar does not terminate\n";
        active.clear();
    } else if (active.size() + final.size() >= state.limits.components && !active.empty()) {
        (state.notes ? *state.notes : std::cout) << "Derivation stopped at " << active.size() + final.size()
                                                 << " components: the grammar does not terminate\n";
        active.clear();
    }
    // finish runs once, when the stack empties by itself or by a guard; a step on an empty stack
    // returns early and never reaches it.
    if (active.empty())
        finish();
}

std::vector<BuildingComponent> Derivation::run(const BuildingComponent& axiom)
{
    std::vector<BuildingComponent> active;
    std::vector<BuildingComponent> final;
    active.reserve(64);
    final.reserve(512);
    active.push_back(axiom);
    // Reset so that each run of a reused Derivation starts afresh, whatever the previous lot left.
    state.rewrites = 0;
    callValues.assign(1, 0.0f);
    if (occlusion)
        occlusion->clear();
    while (!active.empty())
        step(active, final);
    return final;
}

std::vector<BuildingComponent> derive(const Grammar& grammar, const BuildingComponent& axiom)
{
    DerivationState& state = defaultDerivationState();
    // Read before run() draws anything, so noise() follows the generator's position at the start
    // of this building.
    state.noiseSeed = state.random.current();
    return Derivation(grammar, state).run(axiom);
}

void deriveStep(const Grammar& grammar, std::vector<BuildingComponent>& active,
                std::vector<BuildingComponent>& final)
{
    // A fresh Derivation each call, so call values and the occlusion index are not kept from one
    // step to the next.
    Derivation(grammar).step(active, final);
}

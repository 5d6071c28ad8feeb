/*
 * Keeps one process-wide DerivationState, processState, and binds the engine's older globals to
 * its members, so code using either one sees the same variables, stacks and switches. startState
 * gives a default state that points at the learned decision rules. startEngine replaces the whole
 * state with that default and then seeds its generator. The scopeValue overloads and
 * assignsSplitPlace work on whatever state or grammar they are given.
 */
#include "engine/engine_state.h"

#include "engine/operations.h"
#include "engine/rule_statistics.h"
#include "grammar/walk.h"
#include "rules/decision_rules.h"

#include <ctime>
#include <string_view>

namespace {

DerivationState startState()
{
    DerivationState state;
    state.decisionRules = &decisionRules;
    return state;
}

DerivationState processState = startState();

}  // namespace

// Bound to the parts of processState: references to an object of static
// storage are constant, so they are good before any constructor runs.
ScopeTable& ScopeVariables = processState.variables;
BuildingComponent*& currentComponent = processState.currentComponent;
std::vector<BuildingComponent>& scopeStack = processState.scopeStack;
bool& learningEnabled = processState.learningEnabled;
bool& decisionRulesEnabled = processState.decisionRulesEnabled;
bool& splitPlaceInScope = processState.splitPlaceInScope;
DerivationLimits& derivationLimits = processState.limits;
RuleStatistics*& ruleStatistics = processState.statistics;

std::vector<Building> buildings;

DerivationState& defaultDerivationState()
{
    return processState;
}

BuildingComponent makeLot(float x, float y, float z)
{
    return makeLot(x, y, z, processState.learningEnabled);
}

void startEngine(std::optional<unsigned> seed)
{
    // Assigning into processState, rather than building a new object, keeps the global references
    // bound to its members valid.
    processState = startState();
    // Without a seed, the current time in seconds is used, so two starts within the same second
    // draw the same sequence.
    processState.random.seed(seed ? *seed : static_cast<unsigned>(std::time(nullptr)));
}

float& scopeValue(DerivationState& state, const char* name)
{
    return state.variables[std::string_view(name)];
}

float& scopeValue(const char* name)
{
    return scopeValue(processState, name);
}

bool assignsSplitPlace(const Grammar& grammar)
{
    bool assigns = false;
    // The visitor cannot stop the walk early, so assigns can only turn true and then stays true.
    forEachAction(grammar, [&](const GrammarRule&, const Action& action) {
        if (action.ID != OP_ASSIGN || action.NumParams == 0)
            return;
        const std::string_view name = firstName(action.params[0]);
        assigns = assigns || name == "Scope.index" || name == "Scope.count";
    });
    return assigns;
}

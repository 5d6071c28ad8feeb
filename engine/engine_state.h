// The derivation engine's process-wide state. Nothing here is reset between
// generations unless a command says so.
#pragma once

#include "scene/component.h"
#include "engine/derivation_state.h"
#include "engine/scope_table.h"
#include "grammar/model.h"

#include <optional>
#include <vector>

// The state that the window, `generate` and the learning loop derive with;
// the names below are its parts.
DerivationState& defaultDerivationState();

// Start-up of the window and of `generate`: the default state as a new
// process has it, its generator seeded with `seed`, or with the time when
// none is given.
void startEngine(std::optional<unsigned> seed);

extern ScopeTable& ScopeVariables;  // what expressions read (engine/scope_table.h)

// Look a name up, inserting 0.0 when it is absent.
float& scopeValue(DerivationState& state, const char* name);
float& scopeValue(const char* name);

// Write the nine Scope.* keys from the component, then Scope.index and
// Scope.count while the state's splitPlaceInScope holds. Inline: every
// rewrite calls it.
inline void publishScope(DerivationState& state, const BuildingComponent& component)
{
    ScopeTable& s = state.variables;
    s.setScope(component.size, component.rotation, component.position);
    if (state.splitPlaceInScope) {
        s[ScopeTable::INDEX] = static_cast<float>(component.splitIndex);
        s[ScopeTable::COUNT] = static_cast<float>(component.splitCount);
    }
}

// False while the grammar being derived assigns Scope.index or Scope.count
// itself: there they stay its own variables, as before they were the
// engine's. Set by each derivation from assignsSplitPlace.
extern bool& splitPlaceInScope;
bool assignsSplitPlace(const Grammar& grammar);

// The names an action writes, as symbols: the successors between its braces
// (empty past those written) and the word of its first parameter (a shape or
// texture name for Replace and Texture).
struct ActionNames {
    Symbol successors[MAX_SUCCESSORS];
    Symbol name;
    bool calls = false;  // a successor is called with arguments

    ActionNames() = default;
    explicit ActionNames(const Action& action);
};

// Handler of one shape operation: the action and its names, the component
// being rewritten (changed in place by in-place operations) and the work
// stack (top = back).
using OperationHandler = void (*)(DerivationState& state, const Action& action, const ActionNames& names,
                                  BuildingComponent& comp, std::vector<BuildingComponent>& active);

extern std::vector<Building> buildings;                // what is on screen
extern BuildingComponent*& currentComponent;           // receives recorded draws; null between derivations
extern std::vector<BuildingComponent>& scopeStack;     // Push/Pop stack (top = back); never cleared
extern bool& learningEnabled;                          // record draws into attribute slots
extern bool& decisionRulesEnabled;                     // let learned rules reject draws

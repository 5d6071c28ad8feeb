// The derivation loop: rewrites an axiom depth first into a building.
#pragma once

#include "engine/component.h"
#include "engine/engine_state.h"
#include "engine/rule_index.h"
#include "grammar/model.h"

#include <vector>

// Derivations with one grammar, its rules indexed and the names its actions
// write interned once: for many lots, or for stepping one derivation. The
// grammar must outlive it, unchanged.
class Derivation {
public:
    explicit Derivation(const Grammar& grammar);

    // Derive the axiom; returns the finished components. A derivation that
    // reaches a limit of derivationLimits (engine/operations.h) stops with
    // one line on standard output and keeps what was finished.
    std::vector<BuildingComponent> run(const BuildingComponent& axiom);

    // One rewrite step: pop the top of active, apply every matching rule or
    // move it to final.
    void step(std::vector<BuildingComponent>& active, std::vector<BuildingComponent>& final);

private:
    // Choose and run one alternative of rule r on comp. Returns the
    // alternative run (0 for a rule that draws nothing), or -1 when the draw
    // chose none.
    int applyRule(int r, BuildingComponent& comp, std::vector<BuildingComponent>& active);

    const Grammar& grammar;
    RuleIndex index;
    std::vector<ActionNames> names;  // of every action, rule by rule, alternative by alternative
    std::vector<int> firstNames;     // names[firstNames[r * MAX_ALTERNATIVES + k]]: alternative k of rule r
};

// One derivation (Derivation(grammar).run(axiom)).
std::vector<BuildingComponent> derive(const Grammar& grammar, const BuildingComponent& axiom);

// One step with a grammar whose rules are indexed anew for it: for tests
// and short runs; a Derivation steps without that cost.
void deriveStep(const Grammar& grammar, std::vector<BuildingComponent>& active,
                std::vector<BuildingComponent>& final);

// The derivation loop: rewrites an axiom depth first into a building.
#pragma once

#include "scene/component.h"
#include "engine/derivation_state.h"
#include "engine/engine_state.h"
#include "engine/rule_index.h"
#include "engine/occlusion.h"
#include "grammar/model.h"

#include <memory>
#include <vector>

// Derivations with one grammar and one state, the grammar's rules indexed
// and the names its actions write interned once: for many lots, or for
// stepping one derivation. The grammar and the state must outlive it, the
// grammar unchanged. Without a state, with the default one.
class Derivation {
public:
    Derivation(const Grammar& grammar, DerivationState& state);
    explicit Derivation(const Grammar& grammar);

    // Derive the axiom; returns the finished components. A derivation that
    // reaches a limit of the state's (engine/derivation_state.h) stops with
    // one line to the state's notes and keeps what was finished.
    std::vector<BuildingComponent> run(const BuildingComponent& axiom);

    // One rewrite step: pop the top of active, apply every matching rule or
    // move it to final.
    void step(std::vector<BuildingComponent>& active, std::vector<BuildingComponent>& final);

private:
    // Choose and run one alternative of rule r on comp. Returns the
    // alternative run (0 for a rule that draws nothing), or -1 when the draw
    // chose none.
    int applyRule(int r, BuildingComponent& comp, std::vector<BuildingComponent>& active);

    // The one-line notes of a derivation that ran into a guard, when it ends.
    void finish();

    // The state's pointers to what this derivation keeps, for one step.
    void lend();
    void takeBack();

    const Grammar& grammar;
    DerivationState& state;
    RuleIndex index;
    // Kept per derivation and started again by run(): the values of the
    // shapes' calls (from index 1; 0 means no call), and the shapes made so
    // far while the grammar asks occluded(). A caller that steps derives
    // one lot with one Derivation.
    std::vector<float> callValues{0.0f};
    std::unique_ptr<OcclusionIndex> occlusion;
    std::vector<ActionNames> names;  // of every action, rule by rule, alternative by alternative
    std::vector<int> firstNames;     // names[firstNames[r * MAX_ALTERNATIVES + k]]: alternative k of rule r
};

// One derivation (Derivation(grammar).run(axiom)).
std::vector<BuildingComponent> derive(const Grammar& grammar, const BuildingComponent& axiom);

// One step with a grammar whose rules are indexed anew for it: for tests
// and short runs; a Derivation steps without that cost.
void deriveStep(const Grammar& grammar, std::vector<BuildingComponent>& active,
                std::vector<BuildingComponent>& final);

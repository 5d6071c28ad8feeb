// The derivation loop: rewrites an axiom depth first into a building.
#pragma once

#include "engine/component.h"
#include "grammar/model.h"

#include <vector>

// Derive the axiom with the grammar; returns the finished components. A
// derivation that reaches a limit of derivationLimits (engine/operations.h)
// stops with one line on standard output and keeps what was finished.
std::vector<BuildingComponent> derive(const Grammar& grammar, const BuildingComponent& axiom);

// Choose and run one alternative of a rule on comp. Returns the alternative
// run (0 for a rule that draws nothing), or -1 when the draw chose none.
int applyRule(const GrammarRule& rule, BuildingComponent& comp,
              std::vector<BuildingComponent>& active);

// One rewrite step: pop the top of active, apply every matching rule or move
// it to final. The progressive generation drives the loop with this.
void deriveStep(const Grammar& grammar, std::vector<BuildingComponent>& active,
                std::vector<BuildingComponent>& final);


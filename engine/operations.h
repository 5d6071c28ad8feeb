// The shape operations: one handler per operation id, in a table made at
// compile time.
//
// A handler gets the derivation's state, the action, the component being
// rewritten (`comp`, changed in place by the in-place operations: Size
// without successors, Push, Pop, Translate, RX, RY, RZ, Assign) and the work
// stack `active`, onto which it pushes successor copies. While parameters are
// evaluated the state's current component is `comp`, except inside Size,
// which records into its own copy.
#pragma once

#include "scene/component.h"
#include "engine/derivation_state.h"
#include "engine/engine_state.h"
#include "grammar/model.h"

#include <cstddef>
#include <vector>

// The limits of the default state (engine/derivation_state.h).
extern DerivationLimits& derivationLimits;

// Run the action's operation, if its id has a handler. The names are the
// action's own, interned once for many runs of it; without them they are
// interned for this run. Without a state, with the default one.
void applyAction(DerivationState& state, const Action& action, const ActionNames& names, BuildingComponent& comp,
                 std::vector<BuildingComponent>& active);
void applyAction(const Action& action, BuildingComponent& comp, std::vector<BuildingComponent>& active);

// The faults of the default state since the last call (engine/derivation_state.h).
OperationFaults takeOperationFaults();

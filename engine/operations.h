// The shape operations: one handler per operation id in `operationTable`.
//
// A handler gets the action, the component being rewritten (`comp`, changed
// in place by the in-place operations: Size without successors, Push, Pop,
// Translate, RX, RY, RZ, Assign) and the work stack `active`, onto which it
// pushes successor copies. While parameters are evaluated `currentComponent`
// is `comp`, except inside Size, which records into its own copy.
#pragma once

#include "engine/component.h"
#include "engine/engine_state.h"
#include "grammar/model.h"

#include <cstddef>
#include <vector>

// Guards against grammars that do not terminate. A derivation stops (with a
// one-line message, keeping what was finished) after `rewrites` rewrites or
// when it holds `components` components on its work stack and finished list;
// Repeat stops tiling at that size of the work stack. A Push beyond
// `scopeStack` saved entries is ignored. Generous for any real building;
// tests lower them.
struct DerivationLimits {
    long rewrites = 5000000;
    std::size_t components = 1000000;
    std::size_t scopeStack = 100000;
};
extern DerivationLimits derivationLimits;

// Fill operationTable; called once at start-up.
void fillOperationTable();

// Run the action's operation, if its id has a handler. The names are the
// action's own, interned once for many runs of it; without them they are
// interned for this run.
void applyAction(const Action& action, const ActionNames& names, BuildingComponent& comp,
                 std::vector<BuildingComponent>& active);
void applyAction(const Action& action, BuildingComponent& comp, std::vector<BuildingComponent>& active);

// Faults that the operations ignored since the last takeOperationFaults():
// Pop on an empty scope stack, Push onto a full one.
struct OperationFaults {
    int emptyPops = 0;
    int droppedPushes = 0;
};
OperationFaults takeOperationFaults();

#include "engine/engine_state.h"

#include <string_view>

ScopeTable ScopeVariables;
std::vector<Building> buildings;
BuildingComponent* currentComponent = nullptr;
std::vector<BuildingComponent> scopeStack;
OperationHandler operationTable[OPERATION_COUNT] = {};
bool learningEnabled = true;
bool decisionRulesEnabled = false;

float& scopeValue(const char* name)
{
    return ScopeVariables[std::string_view(name)];
}

void publishScope(const BuildingComponent& c)
{
    ScopeTable& s = ScopeVariables;
    s[ScopeTable::SX] = c.size[0];
    s[ScopeTable::SY] = c.size[1];
    s[ScopeTable::SZ] = c.size[2];
    s[ScopeTable::RX] = c.rotation[0];
    s[ScopeTable::RY] = c.rotation[1];
    s[ScopeTable::RZ] = c.rotation[2];
    s[ScopeTable::PX] = c.position[0];
    s[ScopeTable::PY] = c.position[1];
    s[ScopeTable::PZ] = c.position[2];
    if (splitPlaceInScope) {
        s[ScopeTable::INDEX] = static_cast<float>(c.splitIndex);
        s[ScopeTable::COUNT] = static_cast<float>(c.splitCount);
    }
}

bool splitPlaceInScope = true;

bool assignsSplitPlace(const Grammar& grammar)
{
    for (int r = 0; r < grammar.ruleCount; ++r) {
        const ActionListSet* set = grammar.rules[r].actionLists;
        for (int l = 0; set && l < set->listCount; ++l)
            for (int a = 0; a < set->lists[l].actionCount; ++a) {
                const Action& action = set->lists[l].actions[a];
                if (action.ID != OP_ASSIGN || action.NumParams == 0)
                    continue;
                const std::string_view name = firstName(action.params[0]);
                if (name == "Scope.index" || name == "Scope.count")
                    return true;
            }
    }
    return false;
}

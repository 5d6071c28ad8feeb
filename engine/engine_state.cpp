#include "engine/engine_state.h"

ScopeTable ScopeVariables;
std::vector<Building> buildings;
BuildingComponent* currentComponent = nullptr;
std::vector<BuildingComponent> scopeStack;
OperationHandler operationTable[OPERATION_COUNT] = {};
bool learningEnabled = true;
bool decisionRulesEnabled = false;
int attributeCount = 0;

float& scopeValue(const char* name)
{
    auto it = ScopeVariables.find(std::string_view(name));
    if (it == ScopeVariables.end())
        it = ScopeVariables.emplace(name, 0.0f).first;
    return it->second;
}

void publishScope(const BuildingComponent& c)
{
    static const char* const keys[9] = {"Scope.sx", "Scope.sy", "Scope.sz",
                                        "Scope.rx", "Scope.ry", "Scope.rz",
                                        "Scope.px", "Scope.py", "Scope.pz"};
    const float values[9] = {c.size[0], c.size[1], c.size[2],
                             c.rotation[0], c.rotation[1], c.rotation[2],
                             c.position[0], c.position[1], c.position[2]};
    for (int i = 0; i < 9; ++i)
        scopeValue(keys[i]) = values[i];
}

ScopeSnapshot saveScope()
{
    return ScopeSnapshot{ScopeVariables, scopeStack};
}

void restoreScope(const ScopeSnapshot& snapshot)
{
    ScopeVariables = snapshot.variables;
    scopeStack = snapshot.stack;
}

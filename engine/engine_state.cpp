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
}

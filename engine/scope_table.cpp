#include "engine/scope_table.h"

#include <bitset>

ScopeTable::Key ScopeTable::keyOf(std::string_view name)
{
    if (name == "Scope.index")
        return INDEX;
    if (name == "Scope.count")
        return COUNT;
    if (name.size() != 8 || name.compare(0, 6, "Scope.") != 0)
        return KEY_COUNT;
    static constexpr std::string_view kinds = "srp";  // size, rotation, position
    static constexpr std::string_view axes = "xyz";
    const std::size_t kind = kinds.find(name[6]);
    const std::size_t axis = axes.find(name[7]);
    if (kind == std::string_view::npos || axis == std::string_view::npos)
        return KEY_COUNT;
    return static_cast<Key>(kind * 3 + axis);
}

float& ScopeTable::operator[](std::string_view name)
{
    const Key key = keyOf(name);
    if (key != KEY_COUNT)
        return (*this)[key];
    auto it = variables.find(name);
    if (it == variables.end())
        it = variables.emplace(std::string(name), 0.0f).first;
    return it->second;
}

std::size_t ScopeTable::count(std::string_view name) const
{
    const Key key = keyOf(name);
    if (key != KEY_COUNT)
        return (present >> key) & 1u;
    return variables.count(name);
}

std::size_t ScopeTable::size() const
{
    return std::bitset<KEY_COUNT>(present).count() + variables.size();
}

void ScopeTable::clear()
{
    for (float& value : scope)
        value = 0;
    present = 0;
    variables.clear();
}

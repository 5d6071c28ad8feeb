/*
 * Keeps the names read by expressions: the scope keys sit in a fixed array with two bit masks, and
 * any other name goes into a map. Every access marks a name as touched, a read included.
 * copyTouched replays the touched entries through another table's operator[], which marks them
 * present and touched there too.
 */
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
    // For example, "Scope.ry" has kind 'r' at 1 and axis 'y' at 1, so its key is 1*3+1 = RY.
    return static_cast<Key>(kind * 3 + axis);
}

float& ScopeTable::operator[](std::string_view name)
{
    const Key key = keyOf(name);
    // Scope names never enter the map, so each name lives in exactly one of the two stores.
    if (key != KEY_COUNT)
        return (*this)[key];
    auto it = variables.find(name);
    if (it == variables.end())
        it = variables.emplace(std::string(name), Variable()).first;
    it->second.touched = true;
    return it->second.value;
}

std::size_t ScopeTable::count(std::string_view name) const
{
    const Key key = keyOf(name);
    // A scope key counts as present only after a write through operator[] or setScope; clear
    // removes it again.
    if (key != KEY_COUNT)
        return (present >> key) & 1u;
    return variables.count(name);
}

std::size_t ScopeTable::size() const
{
    // The present scope keys plus the named variables.
    return std::bitset<KEY_COUNT>(present).count() + variables.size();
}

void ScopeTable::clear()
{
    for (float& value : scope)
        value = 0;
    present = 0;
    touched = 0;
    variables.clear();
}

void ScopeTable::untouch()
{
    touched = 0;
    for (auto& [name, variable] : variables)
        variable.touched = false;
}

void ScopeTable::copyTouched(ScopeTable& into) const
{
    for (int key = 0; key < KEY_COUNT; ++key)
        if ((touched >> key) & 1u)
            into[static_cast<Key>(key)] = scope[key];
    for (const auto& [name, variable] : variables)
        if (variable.touched)
            into[std::string_view(name)] = variable.value;
}

/*
 * Gives components copy-on-write learning slots, builds the 20 by 0 by 20 lot that starts a
 * derivation, and computes a building's bounds from its finite components only.
 */
#include "scene/component.h"

#include "grammar/made_symbols.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Every component made with slots starts with this one block of missing
// values, never written and never freed.
AttributeSlots::Block AttributeSlots::missingBlock = [] {
    Block b{};
    for (float& value : b.values)
        value = MISSING_ATTRIBUTE;
    return b;
}();

AttributeSlots::AttributeSlots(bool withSlots)
{
    if (withSlots)
        block = &missingBlock;
}

float& AttributeSlots::operator[](int index)
{
    // Writing copies first when the block is the uncounted missing one or is shared; with two
    // sharers, the writer gets a fresh block counted 1 and the old one drops to 1.
    if (block == &missingBlock || block->sharers > 1) {
        Block* own = new Block(*block);
        own->sharers = 1;
        if (block != &missingBlock)
            --block->sharers;
        block = own;
    }
    return block->values[index];
}

bool AttributeSlots::missing(int index) const
{
    return SlotValues(*this).missing(index);
}

bool isFinite(const BuildingComponent& c)
{
    // The sum catches a far corner that overflows: position 3e38 plus size 3e38 is infinite.
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(c.position[k] + c.size[k]) || !std::isfinite(c.size[k]) ||
            !std::isfinite(c.rotation[k]))
            return false;
    return true;
}

BuildingComponent makeLot(float x, float y, float z, bool withSlots)
{
    BuildingComponent lot(withSlots);
    lot.symbol = AXIOM_SYMBOL;
    lot.position[0] = x;
    lot.position[1] = y;
    lot.position[2] = z;
    lot.size[0] = 20;
    lot.size[1] = 0;
    lot.size[2] = 20;
    return lot;
}

Building::Building(std::vector<BuildingComponent> list)
    : components(std::move(list))
{
    computeBounds();
}

void Building::computeBounds()
{
    for (int k = 0; k < 3; ++k) {
        // These starting values keep the bounds finite even when no component is finite, though
        // min then exceeds max.
        bounds[k] = 100000.0f;
        bounds[k + 3] = -100000.0f;
    }
    for (const BuildingComponent& c : components) {
        if (!isFinite(c))
            continue;
        for (int k = 0; k < 3; ++k) {
            bounds[k] = std::min(bounds[k], c.position[k]);
            bounds[k + 3] = std::max(bounds[k + 3], c.position[k] + c.size[k]);
        }
    }
}

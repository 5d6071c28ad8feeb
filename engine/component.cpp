/*
 * Gives components attribute slots that start on one shared block of missing values and copy it on
 * the first write through operator[]. Also tests a component's box for finite numbers and builds a
 * Building whose bounds come from its finite components only.
 */
#include "engine/component.h"

#include "engine/engine_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Every component made while learning is on starts with this one block of
// missing values, which is never freed.
AttributeSlots::Block* AttributeSlots::missingBlock()
{
    static Block missing = [] {
        Block b;
        b.sharers = 1;
        std::fill(b.values, b.values + ATTRIBUTE_SLOTS, MISSING_ATTRIBUTE);
        return b;
    }();
    return &missing;
}

AttributeSlots::AttributeSlots(bool withSlots)
{
    if (withSlots) {
        block = missingBlock();
        share();
    }
}

float& AttributeSlots::operator[](int index)
{
    // A block that others also hold is copied before the write, so they keep their values; the old
    // block loses one sharer. A block held once is written in place.
    if (block->sharers > 1) {
        Block* own = new Block(*block);
        own->sharers = 1;
        --block->sharers;
        block = own;
    }
    return block->values[index];
}

bool AttributeSlots::missing(int index) const
{
    return SlotValues(*this).missing(index);
}

BuildingComponent::BuildingComponent()
    : attributes(learningEnabled)
{
}

bool isFinite(const BuildingComponent& c)
{
    // The sum is tested as well because a finite position and a finite size can still add up to
    // infinity; a non-finite position also fails here.
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(c.position[k] + c.size[k]) || !std::isfinite(c.size[k]) ||
            !std::isfinite(c.rotation[k]))
            return false;
    return true;
}

BuildingComponent makeLot(float x, float y, float z)
{
    BuildingComponent lot;
    lot.symbol = "lot";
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
    // Bounds start inverted at plus and minus 100000, so with no finite component they stay
    // inverted. A component at x 5 with size 20 gives bounds[0] 5 and bounds[3] 25.
    for (int k = 0; k < 3; ++k) {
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

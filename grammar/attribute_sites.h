// Attribute sites: every random choice a grammar writes is a site, numbered
// as the parser reads it, across every grammar read since start-up. A
// component keeps what was drawn at site I in its learning slot I, so the
// learner sees one column per site.
#pragma once

#include <cmath>

constexpr int ATTRIBUTE_SLOTS = 20;             // learning slots per component
constexpr float MISSING_ATTRIBUTE = -10000.0f;  // a slot whose site was never drawn

extern int attributeCount;  // attribute sites numbered since start-up

// The learning slots of one component as they are read: none (count 0) or
// ATTRIBUTE_SLOTS values, each MISSING_ATTRIBUTE where its site was not drawn.
struct SlotValues {
    const float* values = nullptr;
    int count = 0;

    bool has(int index) const { return index >= 0 && index < count; }
    // No such slot, or its site was never drawn: within 0.00001 of MISSING_ATTRIBUTE.
    bool missing(int index) const
    {
        return !has(index) || std::fabs(values[index] - MISSING_ATTRIBUTE) < 0.00001f;
    }
    float operator[](int index) const { return values[index]; }
};

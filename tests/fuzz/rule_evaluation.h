// Decision rules evaluated at every slot on a few components: without slots,
// never drawn, and drawn with ordinary, extreme and non-finite values.
#pragma once

#include "scene/component.h"
#include "rules/decision_rules.h"

#include <cmath>
#include <limits>
#include <vector>

inline void evaluateOnSampleComponents(const std::vector<DecisionRule>& rules)
{
    const float samples[] = {MISSING_ATTRIBUTE, 0.0f, 0.5f, -3.0f, 1e30f,
                             std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    std::vector<AttributeSlots> components(1);  // the first has no slots
    for (float value : samples) {
        AttributeSlots slots(true);
        for (int i = 0; i < slots.size(); ++i)
            slots[i] = i % 2 ? value : float(i);
        components.push_back(slots);
    }
    for (const AttributeSlots& slots : components)
        for (int at = -1; at <= ATTRIBUTE_SLOTS; ++at)
            evaluateDecision(rules, slots, at);
}

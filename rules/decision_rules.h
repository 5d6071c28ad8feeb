// Learned decision rules: they accept or reject a random draw at an attribute
// site. Read from the rule file "temp.txt" that the conversion writes.
//
// Rule file: whitespace-separated fields. Each rule is the number of
// conditions n, n triples (attribute index, operator, value) and the class
// character. Reading ends with the first rule without conditions, the
// learner's default rule.
#pragma once

#include "engine/component.h"

#include <string>
#include <vector>

// One condition: slot `att` compared with `val`.
struct DecisionSet {
    int att = 0;     // attribute index: slot of the current component read
    std::string op;  // ">=", "<=", "==", ">" or "<"; any other text is false
    float val = 0;
};

struct DecisionRule {
    std::vector<DecisionSet> sets;  // in file order; empty for the default rule
    char classLabel = '-';          // '+' accepts, '-' rejects
};

// The rules in force: empty at start-up, replaced as a whole by loadRules().
extern std::vector<DecisionRule> decisionRules;

// Read a rule file into `rules`. True when the file held a complete listing:
// well-formed rules ending with a rule without conditions. On false `rules`
// holds what was read before the fault and should not be used.
bool readDecisionRules(const std::string& path, std::vector<DecisionRule>& rules);

// Accept (true) or reject the draw now in slot attributeIndex. The first rule
// (the last excepted) whose first condition reads attributeIndex and whose
// conditions all hold decides; otherwise the last rule does. An empty rule
// vector accepts. A condition on a slot the component lacks is false.
bool evaluateDecision(const std::vector<DecisionRule>& rules, const AttributeSlots& attributes,
                      int attributeIndex);

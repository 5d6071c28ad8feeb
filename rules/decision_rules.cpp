#include "rules/decision_rules.h"

#include <fstream>

std::vector<DecisionRule> decisionRules;

bool readDecisionRules(const std::string& path, std::vector<DecisionRule>& rules)
{
    rules.clear();
    std::ifstream in(path);
    if (!in)
        return false;
    // rule -> n (att op val){n} class; the rule with n <= 0 ends the file.
    int n;
    while (in >> n) {
        DecisionRule rule;
        for (int i = 0; i < n; ++i) {
            DecisionSet set;
            if (!(in >> set.att >> set.op >> set.val))
                return false;
            rule.sets.push_back(std::move(set));
        }
        if (!(in >> rule.classLabel) || (rule.classLabel != '+' && rule.classLabel != '-'))
            return false;
        rules.push_back(std::move(rule));
        if (n <= 0)
            return true;
    }
    return false;
}

static bool conditionHolds(const DecisionSet& set, const AttributeSlots& attributes)
{
    if (!attributes.has(set.att))
        return false;
    const float x = attributes[set.att];
    if (set.op == ">=")
        return x >= set.val;
    if (set.op == "<=")
        return x <= set.val;
    if (set.op == "==")
        return x == set.val;
    if (set.op == ">")
        return x > set.val;
    if (set.op == "<")
        return x < set.val;
    return false;
}

static bool ruleHolds(const DecisionRule& rule, const AttributeSlots& attributes)
{
    for (const DecisionSet& set : rule.sets)
        if (!conditionHolds(set, attributes))
            return false;
    return true;
}

bool evaluateDecision(const std::vector<DecisionRule>& rules, const AttributeSlots& attributes,
                      int attributeIndex)
{
    if (rules.empty())
        return true;
    for (size_t r = 0; r + 1 < rules.size(); ++r) {
        const DecisionRule& rule = rules[r];
        // A rule speaks for the attribute of its first condition only.
        if (rule.sets.empty() || rule.sets[0].att != attributeIndex)
            continue;
        if (ruleHolds(rule, attributes))
            return rule.classLabel == '+';
    }
    return rules.back().classLabel == '+';
}

#include "rules/decision_rules.h"

#include "engine/engine_state.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <set>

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

static bool compare(const std::string& op, float x, float val)
{
    if (op == ">=")
        return x >= val;
    if (op == "<=")
        return x <= val;
    if (op == "==")
        return x == val;
    if (op == ">")
        return x > val;
    if (op == "<")
        return x < val;
    return false;
}

namespace {

// Whether some completion of the undrawn sites makes the rules say '+'.
//
// Every attribute that a condition reads gets a short list of the values its
// slot can still hold: the drawn value; for a site not drawn yet, one value
// from each piece into which the thresholds on it cut the line, and NaN for
// "never drawn", which fails every comparison as the learner's "?" fails every
// condition; NaN alone for a slot the component lacks. Conditions compare
// one attribute with a constant, so these values stand for all others and the
// answer is exact. The search walks the rules in order, keeping per value
// whether it is still possible on the branch: a rule that may or may not hold
// either holds (and decides) or fails through one of its undecided conditions.
class CompletionSearch {
public:
    CompletionSearch(const std::vector<DecisionRule>& rules, const AttributeSlots& slots,
                     int drawnIndex);
    bool plusPossible();

private:
    enum class Truth { False, True, Unknown };
    struct Attribute {
        int att;
        int first, count;  // its values: values[first .. first + count - 1]
    };
    using Possible = std::vector<char>;  // per value in `values`

    // Search steps before giving up and accepting: far beyond any list the
    // learner prints, it bounds the time a hand-made list of many rules with
    // many undecided conditions could take.
    static constexpr int MAX_STEPS = 10000;

    void addValues(int att, const AttributeSlots& slots, int drawnIndex);
    const Attribute& attributeOf(const DecisionSet& set) const;
    Truth truth(const DecisionSet& set, const Possible& possible) const;
    Truth truth(const DecisionRule& rule, const Possible& possible) const;
    // Keep the values for which the condition holds (or fails); false when none is left.
    bool restrict(const DecisionSet& set, bool holds, Possible& possible) const;
    bool search(size_t from, const Possible& possible);

    const std::vector<DecisionRule>& rules;
    std::vector<Attribute> attributes;
    std::vector<float> values;
    int steps = 0;
};

CompletionSearch::CompletionSearch(const std::vector<DecisionRule>& rules,
                                   const AttributeSlots& slots, int drawnIndex)
    : rules(rules)
{
    // The last rule decides whatever its conditions say, so they are not read.
    for (size_t r = 0; r + 1 < rules.size(); ++r)
        for (const DecisionSet& set : rules[r].sets) {
            bool known = false;
            for (const Attribute& a : attributes)
                known = known || a.att == set.att;
            if (!known)
                addValues(set.att, slots, drawnIndex);
        }
}

void CompletionSearch::addValues(int att, const AttributeSlots& slots, int drawnIndex)
{
    const float never = std::numeric_limits<float>::quiet_NaN();
    const int first = static_cast<int>(values.size());
    if (!slots.has(att)) {
        values.push_back(never);
    } else if (att == drawnIndex || !slots.missing(att)) {
        values.push_back(slots[att]);
    } else {
        std::vector<float> cuts;
        for (size_t r = 0; r + 1 < rules.size(); ++r)
            for (const DecisionSet& set : rules[r].sets)
                if (set.att == att && !std::isnan(set.val))
                    cuts.push_back(set.val);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        const float below = -std::numeric_limits<float>::infinity();
        const float above = std::numeric_limits<float>::infinity();
        values.push_back(cuts.empty() ? 0.0f : std::nextafter(cuts.front(), below));
        for (size_t i = 0; i < cuts.size(); ++i) {
            values.push_back(cuts[i]);
            const float between = std::nextafter(cuts[i], above);
            if (i + 1 == cuts.size() || between < cuts[i + 1])
                values.push_back(between);
        }
        values.push_back(never);
    }
    attributes.push_back({att, first, static_cast<int>(values.size()) - first});
}

const CompletionSearch::Attribute& CompletionSearch::attributeOf(const DecisionSet& set) const
{
    for (const Attribute& a : attributes)
        if (a.att == set.att)
            return a;
    return attributes.front();  // not reached: every condition read has its entry
}

CompletionSearch::Truth CompletionSearch::truth(const DecisionSet& set,
                                                const Possible& possible) const
{
    const Attribute& a = attributeOf(set);
    bool holds = false, fails = false;
    for (int v = a.first; v < a.first + a.count; ++v)
        if (possible[v])
            (compare(set.op, values[v], set.val) ? holds : fails) = true;
    return holds ? (fails ? Truth::Unknown : Truth::True) : Truth::False;
}

CompletionSearch::Truth CompletionSearch::truth(const DecisionRule& rule,
                                                const Possible& possible) const
{
    Truth result = Truth::True;
    for (const DecisionSet& set : rule.sets) {
        const Truth t = truth(set, possible);
        if (t == Truth::False)
            return Truth::False;
        if (t == Truth::Unknown)
            result = Truth::Unknown;
    }
    return result;
}

bool CompletionSearch::restrict(const DecisionSet& set, bool holds, Possible& possible) const
{
    const Attribute& a = attributeOf(set);
    bool left = false;
    for (int v = a.first; v < a.first + a.count; ++v) {
        if (possible[v] && compare(set.op, values[v], set.val) != holds)
            possible[v] = false;
        left = left || possible[v];
    }
    return left;
}

bool CompletionSearch::search(size_t from, const Possible& possible)
{
    if (++steps > MAX_STEPS)
        return true;
    for (size_t r = from; r + 1 < rules.size(); ++r) {
        const DecisionRule& rule = rules[r];
        const Truth t = truth(rule, possible);
        if (t == Truth::True)
            return rule.classLabel == '+';
        if (t == Truth::False)
            continue;
        // Undecided: conditions on one attribute may still exclude each other.
        Possible held = possible;
        bool canHold = true;
        for (const DecisionSet& set : rule.sets)
            canHold = canHold && restrict(set, true, held);
        if (!canHold)
            continue;
        if (rule.classLabel == '+')
            return true;
        for (const DecisionSet& set : rule.sets) {
            if (truth(set, possible) != Truth::Unknown)
                continue;
            Possible failed = possible;
            restrict(set, false, failed);
            if (search(r + 1, failed))
                return true;
        }
        return false;
    }
    return rules.back().classLabel == '+';
}

bool CompletionSearch::plusPossible()
{
    return search(0, Possible(values.size(), true));
}

}  // namespace

bool evaluateDecision(const std::vector<DecisionRule>& rules, const AttributeSlots& attributes,
                      int attributeIndex)
{
    if (rules.empty())
        return true;
    return CompletionSearch(rules, attributes, attributeIndex).plusPossible();
}

std::string decisionRulesSummary(const std::vector<DecisionRule>& rules)
{
    if (rules.empty())
        return "Decision rules on: no rules loaded, every draw is kept";
    std::set<int> sites;
    for (const DecisionRule& rule : rules)
        for (const DecisionSet& set : rule.sets)
            sites.insert(set.att);
    std::string line = "Decision rules on: " + std::to_string(rules.size())
                     + (rules.size() == 1 ? " rule" : " rules") + " in force, about ";
    if (sites.empty())
        line += "no site";
    for (auto it = sites.begin(); it != sites.end(); ++it)
        line += (it == sites.begin() ? "att" : ", att") + std::to_string(*it);
    // With nothing drawn yet every site is open: no '+' then means none ever.
    if (!CompletionSearch(rules, AttributeSlots(true), -1).plusPossible())
        line += ", rejecting every draw";
    return line;
}

void toggleDecisionRules()
{
    decisionRulesEnabled = !decisionRulesEnabled;
    if (decisionRulesEnabled)
        std::cout << decisionRulesSummary(decisionRules) << "\n";
}

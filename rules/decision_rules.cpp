#include "rules/decision_rules.h"

#include "base/input_file.h"
#include "base/quoted_text.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <istream>
#include <limits>
#include <set>
#include <sstream>

std::vector<DecisionRule> decisionRules;

bool readDecisionRules(const std::string& path, std::vector<DecisionRule>& rules)
{
    rules.clear();
    const InputFile input = readInputFile(path);
    if (input.problem != InputProblem::None)
        return false;
    std::istringstream in(input.text);
    return readDecisionRules(in, rules);
}

bool readDecisionRules(std::istream& in, std::vector<DecisionRule>& rules)
{
    rules.clear();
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

namespace {

enum class Comparison { AtLeast, AtMost, Equal, Above, Below, Never };

Comparison comparisonOf(const std::string& op)
{
    if (op == ">=")
        return Comparison::AtLeast;
    if (op == "<=")
        return Comparison::AtMost;
    if (op == "==")
        return Comparison::Equal;
    if (op == ">")
        return Comparison::Above;
    if (op == "<")
        return Comparison::Below;
    return Comparison::Never;
}

bool compare(Comparison c, float x, float val)
{
    switch (c) {
    case Comparison::AtLeast: return x >= val;
    case Comparison::AtMost: return x <= val;
    case Comparison::Equal: return x == val;
    case Comparison::Above: return x > val;
    case Comparison::Below: return x < val;
    default: return false;
    }
}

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
    CompletionSearch(const std::vector<DecisionRule>& rules, SlotValues slots,
                     int drawnIndex);
    bool plusPossible();
    bool gaveUp() const { return steps > DECISION_SEARCH_STEPS; }

private:
    enum class Truth { False, True, Unknown };
    struct Condition {
        int first, count;  // the values of its attribute: values[first .. first + count - 1]
        Comparison comparison;
        float val;
    };
    using Possible = std::vector<char>;  // per entry of `values`

    void addValues(int att, SlotValues slots, int drawnIndex);
    Truth truth(const Condition& c, const Possible& possible) const;
    Truth truth(const std::vector<Condition>& rule, const Possible& possible) const;
    // Keep the values for which the condition holds (or fails); false when none is left.
    bool restrict(const Condition& c, bool holds, Possible& possible) const;
    bool search(size_t from, const Possible& possible);

    const std::vector<DecisionRule>& rules;
    std::vector<std::vector<Condition>> conditions;  // of every rule but the last
    std::vector<float> values;
    int steps = 0;
};

CompletionSearch::CompletionSearch(const std::vector<DecisionRule>& rules,
                                   SlotValues slots, int drawnIndex)
    : rules(rules)
{
    // The last rule decides whatever its conditions say, so they are not read.
    struct Span {
        int att, first, count;
    };
    std::vector<Span> spans;  // of values, per attribute read
    for (size_t r = 0; r + 1 < rules.size(); ++r) {
        conditions.emplace_back();
        for (const DecisionSet& set : rules[r].sets) {
            auto span = std::find_if(spans.begin(), spans.end(),
                                     [&](const Span& s) { return s.att == set.att; });
            if (span == spans.end()) {
                const int first = static_cast<int>(values.size());
                addValues(set.att, slots, drawnIndex);
                const int count = static_cast<int>(values.size()) - first;
                span = spans.insert(spans.end(), {set.att, first, count});
            }
            conditions.back().push_back({span->first, span->count, comparisonOf(set.op), set.val});
        }
    }
}

void CompletionSearch::addValues(int att, SlotValues slots, int drawnIndex)
{
    const float never = std::numeric_limits<float>::quiet_NaN();
    if (!slots.has(att)) {
        values.push_back(never);
        return;
    }
    if (att == drawnIndex || !slots.missing(att)) {
        values.push_back(slots[att]);
        return;
    }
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

CompletionSearch::Truth CompletionSearch::truth(const Condition& c, const Possible& possible) const
{
    bool holds = false, fails = false;
    for (int v = c.first; v < c.first + c.count; ++v)
        if (possible[v])
            (compare(c.comparison, values[v], c.val) ? holds : fails) = true;
    return holds ? (fails ? Truth::Unknown : Truth::True) : Truth::False;
}

CompletionSearch::Truth CompletionSearch::truth(const std::vector<Condition>& rule,
                                                const Possible& possible) const
{
    Truth result = Truth::True;
    for (const Condition& c : rule) {
        const Truth t = truth(c, possible);
        if (t == Truth::False)
            return Truth::False;
        if (t == Truth::Unknown)
            result = Truth::Unknown;
    }
    return result;
}

bool CompletionSearch::restrict(const Condition& c, bool holds, Possible& possible) const
{
    bool left = false;
    for (int v = c.first; v < c.first + c.count; ++v) {
        if (possible[v] && compare(c.comparison, values[v], c.val) != holds)
            possible[v] = false;
        left = left || possible[v];
    }
    return left;
}

bool CompletionSearch::search(size_t from, const Possible& possible)
{
    if (++steps > DECISION_SEARCH_STEPS)
        return true;
    for (size_t r = from; r < conditions.size(); ++r) {
        const std::vector<Condition>& rule = conditions[r];
        const Truth t = truth(rule, possible);
        if (t == Truth::True)
            return rules[r].classLabel == '+';
        if (t == Truth::False)
            continue;
        // Undecided: conditions on one attribute may still exclude each other.
        Possible held = possible;
        bool canHold = true;
        for (const Condition& c : rule)
            canHold = canHold && restrict(c, true, held);
        if (!canHold)
            continue;
        if (rules[r].classLabel == '+')
            return true;
        for (const Condition& c : rule) {
            if (truth(c, possible) != Truth::Unknown)
                continue;
            Possible failed = possible;
            restrict(c, false, failed);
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

static int searchLimitHits = 0;

bool evaluateDecision(const std::vector<DecisionRule>& rules, SlotValues attributes, int attributeIndex,
                      int& searchLimitHits)
{
    if (rules.empty())
        return true;
    CompletionSearch search(rules, attributes, attributeIndex);
    const bool accepted = search.plusPossible();
    searchLimitHits += search.gaveUp();
    return accepted;
}

bool evaluateDecision(const std::vector<DecisionRule>& rules, SlotValues attributes, int attributeIndex)
{
    return evaluateDecision(rules, attributes, attributeIndex, searchLimitHits);
}

int takeSearchLimitHits()
{
    const int hits = searchLimitHits;
    searchLimitHits = 0;
    return hits;
}

std::set<int> attributesNamed(const std::vector<DecisionRule>& rules)
{
    std::set<int> sites;
    for (const DecisionRule& rule : rules)
        for (const DecisionSet& set : rule.sets)
            sites.insert(set.att);
    return sites;
}

std::string decisionRulesSummary(const std::vector<DecisionRule>& rules)
{
    if (rules.empty())
        return "Decision rules on: no rules loaded, every draw is kept";
    const std::set<int> sites = attributesNamed(rules);
    std::string line = "Decision rules on: " + std::to_string(rules.size())
                     + (rules.size() == 1 ? " rule" : " rules") + " in force, about ";
    if (sites.empty())
        line += "no site";
    for (auto it = sites.begin(); it != sites.end(); ++it)
        line += (it == sites.begin() ? "att" : ", att") + std::to_string(*it);
    // With nothing drawn yet every site is open: no '+' then means none ever.
    const std::vector<float> undrawn(ATTRIBUTE_SLOTS, MISSING_ATTRIBUTE);
    if (!CompletionSearch(rules, SlotValues{undrawn.data(), ATTRIBUTE_SLOTS}, -1).plusPossible())
        line += ", rejecting every draw";
    return line;
}

void toggleDecisionRules(bool& enabled)
{
    enabled = !enabled;
    if (enabled)
        std::cout << decisionRulesSummary(decisionRules) << "\n";
}

std::vector<std::string> rulesInWords(const std::vector<DecisionRule>& rules)
{
    static const char* const WORDS[] = {"at least", "at most", "exactly", "above", "below"};
    std::vector<std::string> lines;
    for (size_t r = 0; r < rules.size(); ++r) {
        const char* label = rules[r].classLabel == '+' ? "good" : "bad";
        if (r + 1 == rules.size()) {
            lines.push_back(std::string(r == 0 ? "every building is " : "otherwise ") + label);
            break;
        }
        std::ostringstream line;
        line << label << " when ";
        for (size_t c = 0; c < rules[r].sets.size(); ++c) {
            const DecisionSet& set = rules[r].sets[c];
            line << (c ? " and att" : "att") << set.att;
            if (comparisonOf(set.op) == Comparison::Never)
                line << ' ' << quotedText(set.op, 16) << ' ' << set.val << " (never holds)";
            else
                line << " is " << WORDS[static_cast<int>(comparisonOf(set.op))] << ' ' << set.val;
        }
        lines.push_back(line.str());
    }
    return lines;
}

void printRules(const char* verb, const std::vector<DecisionRule>& rules, const SitePlaces& places,
                const std::string& unknown)
{
    std::cout << verb << ' ' << rules.size() << (rules.size() == 1 ? " rule:" : " rules:") << "\n";
    for (const std::string& line : rulesInWords(rules))
        std::cout << "  " << line << "\n";
    for (int site : attributesNamed(rules))
        std::cout << attributeLine(site, places, unknown) << "\n";
}

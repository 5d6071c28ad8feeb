// Learned decision rules: they accept or reject a random draw at an attribute
// site. Read from the rule file "temp.txt" that the conversion writes.
//
// Rule file: whitespace-separated fields. Each rule is the number of
// conditions n, n triples (attribute index, operator, value) and the class
// character. Reading ends with the first rule without conditions, the
// learner's default rule.
#pragma once

#include "grammar/attribute_sites.h"
#include "grammar/site_places.h"

#include <iosfwd>
#include <set>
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
// A file that cannot be read whole (base/input_file.h) reads as false.
bool readDecisionRules(const std::string& path, std::vector<DecisionRule>& rules);
bool readDecisionRules(std::istream& in, std::vector<DecisionRule>& rules);

// Accept (true) or reject the draw now in slot attributeIndex. Accepted when
// the rules, read in order as the learner means them (the first rule whose
// conditions all hold gives the class, the last rule gives it otherwise),
// could still classify the component as '+' for some values of the sites not
// drawn yet. Drawn are slot attributeIndex and every slot that holds a value
// (inherited from the component's ancestors or drawn before on it); a site not
// drawn yet may still take any value, or never be drawn on this component's
// path, and then, as for the learner's "?", no condition on it holds; a slot
// the component lacks never holds a value. An empty rule vector accepts.
//
// The search for such values gives up after DECISION_SEARCH_STEPS steps and
// accepts: far beyond any list the learner prints, it bounds the time a
// hand-made list of many rules with many undecided conditions could take.
//
// The draws it accepted because its search gave up are counted in
// searchLimitHits, or without it in a count of the process's.
bool evaluateDecision(const std::vector<DecisionRule>& rules, SlotValues attributes, int attributeIndex,
                      int& searchLimitHits);
bool evaluateDecision(const std::vector<DecisionRule>& rules, SlotValues attributes, int attributeIndex);
constexpr int DECISION_SEARCH_STEPS = 10000;

// The process's count of draws that evaluateDecision accepted because its
// search gave up, since the last call.
int takeSearchLimitHits();

// The line printed when decision rules are switched on: how many rules are in
// force and which attribute sites their conditions read, e.g.
// "Decision rules on: 3 rules in force, about att0, att2", followed by
// ", rejecting every draw" when no values at all make them say '+'.
std::string decisionRulesSummary(const std::vector<DecisionRule>& rules);

// The control panel's decision rules button: flip enabled (the engine's
// decisionRulesEnabled) and, when it turns on, print
// decisionRulesSummary(decisionRules).
void toggleDecisionRules(bool& enabled);

// The rules in plain words, one line each in the order they are read, e.g.
// "good when att1 is at most 10.6 and att0 is at most 14.9", the default
// rule as "otherwise bad".
std::vector<std::string> rulesInWords(const std::vector<DecisionRule>& rules);

// The attribute indices the rules' conditions read, in increasing order.
std::set<int> attributesNamed(const std::vector<DecisionRule>& rules);

// "<verb> 2 rules:", the rules in words, each indented by two blanks, then
// the place of every attribute they name, "att0: town.grammar:3:14
// rand(8, 22)", or "att0: " and `unknown` where places has none.
void printRules(const char* verb, const std::vector<DecisionRule>& rules, const SitePlaces& places,
                const std::string& unknown);

// The rule file "temp.txt" read directly, as a user may have edited it, and
// the rules it gives evaluated on a few components.
#include "tests/fuzz/rule_evaluation.h"

#include "rules/decision_rules.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream ruleFile(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<DecisionRule> rules;
    readDecisionRules(ruleFile, rules);  // a partial read is evaluated too
    evaluateOnSampleComponents(rules);
    return 0;
}

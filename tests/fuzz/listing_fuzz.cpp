// The rule learner's printed listing, as "Load Rules" takes it: conversion,
// reading of the converted rules and their evaluation on a few components.
#include "tests/fuzz/rule_evaluation.h"

#include "rules/decision_rules.h"
#include "rules/rule_conversion.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream listing(std::string(reinterpret_cast<const char*>(data), size));
    std::string ruleText;
    if (convertListing(listing, ruleText) != ConversionResult::Converted)
        return 0;
    std::istringstream ruleFile(ruleText);
    std::vector<DecisionRule> rules;
    if (readDecisionRules(ruleFile, rules))
        evaluateOnSampleComponents(rules);
    return 0;
}

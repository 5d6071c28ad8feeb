// Cost of one decision of the learned rules, asked at the first draw of a
// building, when every other site the rules read is still open: the case
// that searches the most. Lists of the sizes the rule learner prints.
#include "scene/component.h"
#include "rules/decision_rules.h"

#include <benchmark/benchmark.h>

namespace {

// "narrow and low" learned from 30 buildings: one rule and the default.
std::vector<DecisionRule> narrowAndLow()
{
    return {{{{1, "<=", 10.6327f}, {0, "<=", 14.949f}}, '+'}, {{}, '-'}};
}

// Six rules of up to three conditions over six sites, '-' rules first.
std::vector<DecisionRule> sixRules()
{
    return {{{{0, ">=", 20.5f}, {1, ">=", 0.53f}}, '-'},
            {{{2, "<=", 3.5f}, {3, ">", 0.25f}, {4, "<", 12}}, '-'},
            {{{1, "<=", 0.4f}, {5, ">=", 7}}, '-'},
            {{{0, "<=", 16.2f}, {2, ">", 5}, {4, ">=", 3}}, '+'},
            {{{3, "<=", 0.75f}, {5, "<", 2}}, '+'},
            {{{1, ">", 0.9f}}, '+'},
            {{}, '-'}};
}

void BM_EvaluateDecision(benchmark::State& state)
{
    const std::vector<DecisionRule> rules = state.range(0) == 0 ? narrowAndLow() : sixRules();
    AttributeSlots slots(true);
    float x = 0;
    int accepted = 0;
    for (auto _ : state) {
        slots[0] = x;
        x = x < 30 ? x + 0.37f : 0;
        accepted += evaluateDecision(rules, slots, 0);
    }
    benchmark::DoNotOptimize(accepted);
}
BENCHMARK(BM_EvaluateDecision)->ArgName("six_rules")->Arg(0)->Arg(1);

}  // namespace

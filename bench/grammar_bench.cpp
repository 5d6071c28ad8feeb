// Parsing speed: the shipped townhouse grammar (run from the repository root), and a grammar at the rule
// capacity, read from disk and released each iteration.
#include "bench/bench_support.h"
#include "grammar/parser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// A grammar that fails to parse, or parses into fewer than minRules rules,
// would time the error path instead: the run is marked as an error and stops.
void parseFile(benchmark::State& state, std::FILE* file, int minRules)
{
    QuietStdout quiet;
    for (auto _ : state) {
        std::rewind(file);
        Grammar* grammar = new Grammar();
        const int status = parseGrammar(file, *grammar);
        const int parsed = grammar->ruleCount;
        for (int i = 0; i < grammar->ruleCount; ++i)
            releaseRule(grammar->rules[i]);
        delete grammar;
        if (status != PARSE_OK || parsed < minRules) {
            state.SkipWithError("the grammar did not parse into the expected rules");
            break;
        }
    }
}

void BM_ParseTownhouse(benchmark::State& state)
{
    std::FILE* file = std::fopen("grammars/townhouse.grammar", "r");
    if (!file) {
        state.SkipWithError("run from the repository root: grammars/townhouse.grammar not found");
        return;
    }
    parseFile(state, file, 1);
    std::fclose(file);
}
BENCHMARK(BM_ParseTownhouse);

void BM_ParseEightyRules(benchmark::State& state)
{
    std::FILE* file = std::tmpfile();
    for (int i = 0; i < MAX_RULES; ++i) {
        std::string rule = std::to_string(i) + ": r" + std::to_string(i)
            + " : Scope.sx > 2 -> Subdiv(X, 1^, rand(1, 2) * 3, 1^) { a | b | c } : 0.5"
              " -> [ Translate(0, 0, ~0.1) Texture(brick.bmp) ] : 0.5\n";
        std::fputs(rule.c_str(), file);
    }
    std::fputs("end\n", file);
    parseFile(state, file, MAX_RULES);
    std::fclose(file);
}
BENCHMARK(BM_ParseEightyRules);

}  // namespace

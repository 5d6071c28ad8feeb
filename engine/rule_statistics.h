// Which rules fired in the last generation: how often each rule applied,
// which alternatives it chose, and how many finished components each symbol
// gave. The derivation counts only while `ruleStatistics` points at a
// record; when it is null (the default) counting costs one test per rewrite.
#pragma once

#include "grammar/model.h"

#include <map>
#include <string>
#include <vector>

struct RuleStatistics {
    struct Rule {
        std::string symbol;                 // the predecessor
        int line = 0;                       // where the rule is written; 0 when not from a file
        int alternatives = 1;               // listCount
        bool random = false;                // chooses by a draw (first probability at least 0.0001)
        long applied = 0;                   // times the rule was applied
        long chosen[MAX_ALTERNATIVES] = {}; // per alternative, for a random rule
        long none = 0;                      // draws that chose no alternative
    };

    bool started = false;      // a generation has been counted since start-up
    bool onProcessor = false;  // false: the last generation ran on the graphics card
    std::string file;          // the grammar file counted
    std::string what;          // "building" or "city of 36 lots"
    std::vector<Rule> rules;   // one per grammar rule, in file order
    // Finished components by the symbol whose rule made them, then by their
    // own symbol. A component no rule made (an axiom finished as it was)
    // counts under its own symbol.
    std::map<std::string, std::map<std::string, long>> finished;

    // Forget the counts and describe the grammar about to be derived.
    void start(const Grammar& grammar, const std::string& grammarFile, const std::string& generation);

    // The derivation's side, called only while counting. makers runs beside
    // the work stack: for each component on it, the rule that made it (-1:
    // none), so that finished components are counted under their maker.
    int takeMaker(size_t activeSize);  // of the top component, before it is popped
    void noteApplied(int rule, int alternative, size_t pushed);
    void noteFinished(int maker, const std::string& symbol);

    // For lots counted on other threads: the same description with no
    // counts, and the counts of such a copy added to these.
    RuleStatistics emptyCopy() const;
    void add(const RuleStatistics& other);

private:
    std::vector<int> makers;
};

// The counts of the default state's derivations (engine/derivation_state.h);
// null: nothing is counted.
extern RuleStatistics*& ruleStatistics;

// Per rule: "FILE:LINE: symbol: applied N times; alternatives chosen a, b
// times", rules that never applied marked "never applied"; then per symbol
// the finished components it gave.
void printRuleStatistics(const RuleStatistics& statistics);

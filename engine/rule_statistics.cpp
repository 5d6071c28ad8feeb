/*
 * Counts a derivation's rule use: how often each rule applied, each draw's alternative, and the
 * symbol whose rule made each finished component. start resets the counts and copies each rule's
 * description; then the derivation calls takeMaker, noteApplied and noteFinished for each rewrite.
 * Lots counted on other threads each fill an emptyCopy, and add sums those into one record. makers
 * mirrors the work stack: takeMaker pops one entry as a component is taken, and noteApplied pushes
 * one entry per component a rule pushes. printRuleStatistics writes the report to standard output
 * in one piece.
 */
#include "engine/rule_statistics.h"

#include <iostream>
#include <sstream>

void RuleStatistics::start(const Grammar& grammar, const std::string& grammarFile, const std::string& generation)
{
    started = true;
    onProcessor = true;
    file = grammarFile;
    what = generation;
    // assign replaces every entry, so no count from an earlier generation survives; entry i
    // describes grammar rule i.
    rules.assign(grammar.ruleCount, Rule{});
    for (int i = 0; i < grammar.ruleCount; ++i) {
        const GrammarRule& source = grammar.rules[i];
        Rule& rule = rules[i];
        rule.symbol = source.predecessor;
        rule.line = source.at.line;
        // A rule with no action lists counts as having one alternative.
        rule.alternatives = source.actionLists ? source.actionLists->listCount : 1;
        // Only the first list's probability decides, and a rule with no action lists is never
        // random.
        rule.random = source.actionLists && source.actionLists->lists[0].probability >= 0.0001f;
    }
    // makers is left empty, so the first takeMaker of the new derivation rebuilds it from the work
    // stack's size.
    finished.clear();
    makers.clear();
}

int RuleStatistics::takeMaker(size_t activeSize)
{
    // A new derivation starts with a work stack that makers does not know.
    if (makers.size() != activeSize)
        makers.assign(activeSize, -1);
    const int maker = makers.back();
    makers.pop_back();
    return maker;
}

void RuleStatistics::noteApplied(int rule, int alternative, size_t pushed)
{
    // Every pushed component gets this rule as its maker, even for an out-of-range rule, so makers
    // stays as long as the work stack.
    makers.insert(makers.end(), pushed, rule);
    if (rule < 0 || rule >= static_cast<int>(rules.size()))
        return;
    Rule& counts = rules[rule];
    ++counts.applied;
    if (!counts.random)
        return;
    // A draw outside the counted alternatives, negative included, counts as none.
    if (alternative >= 0 && alternative < MAX_ALTERNATIVES)
        ++counts.chosen[alternative];
    else
        ++counts.none;
}

void RuleStatistics::noteFinished(int maker, const std::string& symbol)
{
    // The maker rule's predecessor names the group when the maker is a valid rule. For example, a
    // "Window" made by a rule whose predecessor is "Facade" adds one to
    // finished["Facade"]["Window"]; a -1 maker counts it under "Window" itself.
    const bool known = maker >= 0 && maker < static_cast<int>(rules.size());
    ++finished[known ? rules[maker].symbol : symbol][symbol];
}

RuleStatistics RuleStatistics::emptyCopy() const
{
    // makers is not copied: each copy starts its own derivation with an empty stack mirror.
    RuleStatistics copy;
    copy.started = started;
    copy.onProcessor = onProcessor;
    copy.file = file;
    copy.what = what;
    copy.rules.reserve(rules.size());
    for (const Rule& rule : rules) {
        Rule empty;
        empty.symbol = rule.symbol;
        empty.line = rule.line;
        empty.alternatives = rule.alternatives;
        empty.random = rule.random;
        copy.rules.push_back(empty);
    }
    return copy;
}

void RuleStatistics::add(const RuleStatistics& other)
{
    // Rules are summed index by index, up to the shorter list; finished is merged by name,
    // creating any group this record lacks.
    for (size_t i = 0; i < rules.size() && i < other.rules.size(); ++i) {
        rules[i].applied += other.rules[i].applied;
        for (int k = 0; k < MAX_ALTERNATIVES; ++k)
            rules[i].chosen[k] += other.rules[i].chosen[k];
        rules[i].none += other.rules[i].none;
    }
    for (const auto& [maker, bySymbol] : other.finished)
        for (const auto& [symbol, count] : bySymbol)
            finished[maker][symbol] += count;
}

namespace {

std::string times(long n)
{
    // Singular only for exactly one: 1 gives "1 time", 0 and 2 give "0 times" and "2 times".
    return std::to_string(n) + (n == 1 ? " time" : " times");
}

}  // namespace

void printRuleStatistics(const RuleStatistics& statistics)
{
    // The whole report is built in a string first and then written to standard output with a
    // single write.
    std::ostringstream out;
    if (!statistics.started) {
        out << "No rule statistics: nothing has been generated yet\n";
    } else if (!statistics.onProcessor) {
        out << "No rule statistics: the last generation ran on the graphics card\n";
    } else {
        // The total sums every finished component over all maker groups.
        long total = 0;
        for (const auto& [maker, bySymbol] : statistics.finished)
            for (const auto& [symbol, count] : bySymbol)
                total += count;
        out << "Rule statistics of the last " << statistics.what << " (" << total
            << (total == 1 ? " component" : " components") << "):\n";
        for (size_t i = 0; i < statistics.rules.size(); ++i) {
            const RuleStatistics::Rule& rule = statistics.rules[i];
            // A rule with no source line is numbered from 1 by its place in the list.
            if (rule.line > 0)
                out << statistics.file << ':' << rule.line << ": ";
            else
                out << "rule " << i + 1 << ": ";
            out << rule.symbol << ": ";
            if (rule.applied == 0) {
                out << "never applied\n";
                continue;
            }
            out << "applied " << times(rule.applied);
            if (rule.random) {
                out << "; alternatives chosen ";
                // Only the rule's own alternatives are listed, in order, comma-separated; for
                // example, "3, 0, 5 times".
                for (int k = 0; k < rule.alternatives; ++k)
                    out << (k > 0 ? ", " : "") << rule.chosen[k];
                out << " times";
                if (rule.none > 0)
                    out << ", none " << times(rule.none) << " (the shape was deleted)";
            }
            out << '\n';
        }
        out << "Finished components by the symbol whose rule made them:\n";
        // std::map orders the groups by maker name, and each group's entries by symbol name.
        for (const auto& [maker, bySymbol] : statistics.finished) {
            long count = 0;
            for (const auto& [symbol, n] : bySymbol)
                count += n;
            out << "  " << maker << " gave " << count << ':';
            for (const auto& [symbol, n] : bySymbol)
                out << ' ' << symbol << ' ' << n;
            out << '\n';
        }
    }
    std::cout << out.str() << std::flush;
}

#include "rules/rule_conversion.h"

#include "engine/input_file.h"
#include "rules/decision_rules.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

static bool findMarker(std::istream& in)
{
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "JRIP rules:")
            return true;
    }
    return false;
}

ConversionResult convertListing(std::istream& in, std::string& ruleText)
{
    if (!findMarker(in))
        return ConversionResult::NoRules;
    std::string underline;
    std::getline(in, underline);

    // Built in memory first: a listing that turns out malformed leaves the
    // output untouched.
    std::ostringstream rules;
    int ruleCount = 0;
    int conditionCount = 0;
    std::string conditions;
    std::string word;
    for (;;) {
        if (!(in >> word))
            return ConversionResult::Malformed;  // cut short before "Number"
        if (word[0] == '(') {
            // condition -> "(attI" op "value)"
            std::string op, value;
            if (word.size() <= 4 || !(in >> op >> value) || value.size() < 2)
                return ConversionResult::Malformed;
            ++conditionCount;
            conditions += word.substr(4) + ' ' + op + ' ' + value.substr(0, value.size() - 1) + ' ';
        } else if (word == "=>") {
            // rule end -> "=>" "class=C" figures
            std::string classWord, figures;
            if (!(in >> classWord >> figures) || classWord.size() < 7)
                return ConversionResult::Malformed;
            rules << conditionCount << ' ' << conditions << classWord[6] << '\n';
            ++ruleCount;
            conditionCount = 0;
            conditions.clear();
        } else if (word == "Number") {
            break;
        }
    }
    if (ruleCount == 0)
        return ConversionResult::NoRules;
    ruleText = rules.str();
    return ConversionResult::Converted;
}

ConversionResult convertRules(const std::string& inputPath, const std::string& outputPath)
{
    const InputFile input = readInputFile(inputPath);
    if (input.problem == InputProblem::Missing)
        return ConversionResult::InputNotFound;
    if (input.problem != InputProblem::None)
        return ConversionResult::InputNotRead;
    std::istringstream in(input.text);
    std::string ruleText;
    const ConversionResult result = convertListing(in, ruleText);
    if (result != ConversionResult::Converted)
        return result;
    std::ofstream out(outputPath, std::ios::trunc);
    if (!(out << ruleText) || !out.flush())
        return ConversionResult::OutputNotWritten;
    return ConversionResult::Converted;
}

void loadRules(const std::string& path)
{
    std::cout << "Opening " << path << "\n";
    const std::string scratch = std::string(RULE_FILE) + ".new";
    const ConversionResult result = convertRules(path, scratch);
    std::vector<DecisionRule> rules;
    switch (result) {
    case ConversionResult::Converted:
        if (!readDecisionRules(scratch, rules)) {
            std::cout << "Malformed rules in " << path << ": previous rules kept\n";
            break;
        }
        if (std::rename(scratch.c_str(), RULE_FILE) != 0) {
            std::cout << "Cannot write " << RULE_FILE << ": previous rules kept\n";
            break;
        }
        decisionRules = std::move(rules);
        return;
    case ConversionResult::InputNotFound:
        std::cout << "Cannot open " << path << ": previous rules kept\n";
        break;
    case ConversionResult::InputNotRead:
        std::cout << "Cannot read " << path << ": " << describeProblem(readInputFile(path))
                  << "; previous rules kept\n";
        break;
    case ConversionResult::NoRules:
        std::cout << "No rules found in " << path << ": previous rules kept\n";
        break;
    case ConversionResult::Malformed:
        std::cout << "Rules in " << path << " are cut short or malformed: previous rules kept\n";
        break;
    case ConversionResult::OutputNotWritten:
        std::cout << "Cannot write " << RULE_FILE << ": previous rules kept\n";
        break;
    }
    std::remove(scratch.c_str());
}

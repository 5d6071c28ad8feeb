/*
 * Turns the rule learner's printed listing into rule-file text and puts it in force.
 * convertListing parses entirely in memory; convertRules wraps it file to file. installRuleText
 * re-reads the text with readDecisionRules, writes it to a scratch file renamed over RULE_FILE,
 * and only then replaces decisionRules. loadRules and loadLearnedListing chain conversion and
 * installation, reporting one line on failure; readRulesFile accepts either format without
 * touching the rules in force.
 */
#include "rules/rule_conversion.h"

#include "base/input_file.h"
#include "rules/decision_rules.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

// Consumes lines up to and including the marker, leaving the stream at the underline; a trailing
// '\r' is stripped so listings with CRLF line ends still match.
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
    // If the underline is missing the stream fails here, and the first word read below reports
    // Malformed.
    std::getline(in, underline);

    // Built in memory first: a listing that turns out malformed leaves the
    // output untouched.
    std::ostringstream rules;
    int ruleCount = 0;
    int conditionCount = 0;
    std::string conditions;
    std::string word;
    // Words that are neither a condition, "=>" nor "Number", such as "and", are skipped.
    for (;;) {
        if (!(in >> word))
            return ConversionResult::Malformed;  // cut short before "Number"
        // Trace: "(att3" ">=" "12.5)" appends "3 >= 12.5 ", cutting the leading "(att" and the
        // closing parenthesis. Index and value are not checked here; readDecisionRules rejects bad
        // ones later.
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
            // "class=+" holds its class at index 6, hence seven characters at least; the figures,
            // such as "(12.0/3.0)", are one word and only skipped.
            if (!(in >> classWord >> figures) || classWord.size() < 7)
                return ConversionResult::Malformed;
            // A default rule "=> class=- (40.0/2.0)" becomes "0 -".
            rules << conditionCount << ' ' << conditions << classWord[6] << '\n';
            ++ruleCount;
            conditionCount = 0;
            conditions.clear();
        } else if (word == "Number") {
            // Conditions read without their "=>" are dropped, and nothing after "Number" is read.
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
    // Opened only after a successful conversion; a stream that fails to open makes the write fail,
    // giving OutputNotWritten.
    std::ofstream out(outputPath, std::ios::trunc);
    if (!(out << ruleText) || !out.flush())
        return ConversionResult::OutputNotWritten;
    return ConversionResult::Converted;
}

// Rule-file text, converted from a listing, made the rule file and the rules
// in force; false with the line that says why not, everything kept.
static bool installRuleText(const std::string& ruleText, const std::string& source, std::string& problem)
{
    // Parsed before anything is written, so the rule file never receives text the reader rejects.
    std::vector<DecisionRule> rules;
    std::istringstream in(ruleText);
    if (!readDecisionRules(in, rules)) {
        problem = "Malformed rules in " + source + ": previous rules kept";
        return false;
    }
    const std::string scratch = std::string(RULE_FILE) + ".new";
    bool written;
    {
        std::ofstream out(scratch, std::ios::trunc);
        written = (out << ruleText) && out.flush();
    }
    // The scratch stream's block closed it before the rename; rename replaces RULE_FILE in one
    // step, so a failed write leaves the old rule file as it was, and the scratch is removed.
    if (!written || std::rename(scratch.c_str(), RULE_FILE) != 0) {
        std::remove(scratch.c_str());
        problem = std::string("Cannot write ") + RULE_FILE + ": previous rules kept";
        return false;
    }
    // decisionRules changes only once the file is in place, so file and rules in force agree.
    decisionRules = std::move(rules);
    return true;
}

static std::string conversionProblem(ConversionResult result, const std::string& path)
{
    switch (result) {
    case ConversionResult::InputNotFound: return "Cannot open " + path + ": previous rules kept";
    case ConversionResult::InputNotRead:
        // Reads the file a second time to describe why it could not be read.
        return "Cannot read " + path + ": " + describeProblem(readInputFile(path)) + "; previous rules kept";
    case ConversionResult::NoRules: return "No rules found in " + path + ": previous rules kept";
    case ConversionResult::Malformed: return "Rules in " + path + " are cut short or malformed: previous rules kept";
    // Reached for OutputNotWritten; Converted is never passed here.
    default: return std::string("Cannot write ") + RULE_FILE + ": previous rules kept";
    }
}

void loadRules(const std::string& path)
{
    std::cout << "Opening " << path << "\n";
    const InputFile input = readInputFile(path);
    // The read problem is mapped onto ConversionResult so conversionProblem words every failure
    // the same way.
    ConversionResult result = input.problem == InputProblem::None      ? ConversionResult::Converted
                              : input.problem == InputProblem::Missing ? ConversionResult::InputNotFound
                                                                       : ConversionResult::InputNotRead;
    std::string ruleText, problem;
    if (result == ConversionResult::Converted) {
        std::istringstream in(input.text);
        result = convertListing(in, ruleText);
    }
    if (result != ConversionResult::Converted)
        problem = conversionProblem(result, path);
    // installRuleText runs only when conversion left no problem, and fills problem itself when it
    // fails.
    if (problem.empty() && installRuleText(ruleText, path, problem)) {
        printRules("Loaded", decisionRules, numberedSitePlaces, UNNUMBERED_SITE);
        return;
    }
    std::cout << problem << "\n";
}

bool loadLearnedListing(const std::string& listing, const std::string& source, std::string& problem)
{
    std::istringstream in(listing);
    std::string ruleText;
    const ConversionResult result = convertListing(in, ruleText);
    if (result != ConversionResult::Converted) {
        // From text already in memory, convertListing can only fail with NoRules or Malformed.
        problem = result == ConversionResult::NoRules ? "No rules found in " + source + ": previous rules kept"
                                                      : "Rules in " + source +
                                                            " are cut short or malformed: previous rules kept";
        return false;
    }
    return installRuleText(ruleText, source, problem);
}

bool readRulesFile(const std::string& path, std::vector<DecisionRule>& rules, std::string& problem)
{
    const InputFile input = readInputFile(path);
    if (input.problem == InputProblem::Missing) {
        problem = "Cannot open " + path;
        return false;
    }
    if (input.problem != InputProblem::None) {
        problem = "Cannot read " + path + ": " + describeProblem(input);
        return false;
    }
    std::string ruleText = input.text;
    std::istringstream listing(input.text);
    // Searched on its own stream so convertListing starts from the top; text without the marker is
    // taken as rule-file text as it stands.
    if (findMarker(listing)) {
        std::istringstream in(input.text);
        const ConversionResult result = convertListing(in, ruleText);
        if (result != ConversionResult::Converted) {
            problem = result == ConversionResult::NoRules ? "No rules found in " + path
                                                          : "Rules in " + path + " are cut short or malformed";
            return false;
        }
    }
    std::istringstream in(ruleText);
    // Converted listings pass through the same reader, so a bad index or operator in either form
    // ends here.
    if (!readDecisionRules(in, rules)) {
        problem = "No rules in " + path + ": neither the rule learner's listing nor a rule file like " +
                  RULE_FILE;
        return false;
    }
    return true;
}

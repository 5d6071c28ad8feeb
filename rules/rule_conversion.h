// Conversion of the rule learner's printed listing into the rule file, and
// the "Load Rules" command that chains conversion and reading.
//
// The listing is read from its line "JRIP rules:"; the line after it (the
// underline) is skipped. Then words: a condition "(attI op value)" is three
// words, conditions are joined by "and", a rule ends with "=>", "class=C" and
// the coverage figures, and the word "Number" (the summary line) ends it.
// Each rule becomes one line: the condition count, "I op value " per
// condition, then the class character, e.g. "2 3 <= 12.5 0 >= 1.2 +".
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct DecisionRule;

constexpr const char* RULE_FILE = "temp.txt";

enum class ConversionResult {
    Converted,
    InputNotFound,    // the learner's output does not exist
    InputNotRead,     // a folder, a device, unreadable or over MAX_INPUT_BYTES
    NoRules,          // no "JRIP rules:" line, or no rule before "Number"
    Malformed,        // cut short before "Number", or a word of the wrong shape
    OutputNotWritten  // the rule file cannot be written
};

// Convert the listing in inputPath into the rule file outputPath (created or
// truncated). Ends at the end of the text whatever it holds.
ConversionResult convertRules(const std::string& inputPath, const std::string& outputPath);

// The conversion itself: the listing's rules as rule-file text into `rules`
// (only on Converted; never InputNotFound, InputNotRead or OutputNotWritten).
ConversionResult convertListing(std::istream& listing, std::string& rules);

// "Load Rules": prints "Opening <path>", converts into a scratch file, reads it
// and, only when both succeed, makes it the rule file and replaces
// decisionRules. Otherwise one line says why and the previous rules (and rule
// file) stay in force.
void loadRules(const std::string& path);

// The listing the learner printed (from "JRIP rules:" on), from source (a
// name for the messages), converted and installed as loadRules does; false
// with the one line saying why not, the previous rules kept.
bool loadLearnedListing(const std::string& listing, const std::string& source, std::string& problem);

// The rules of path, which holds either the learner's listing or a rule file
// such as temp.txt, into rules without touching those in force; false with
// the one line saying why not.
bool readRulesFile(const std::string& path, std::vector<DecisionRule>& rules, std::string& problem);

// The learner data file: the components of the shown building as rows of
// their attribute slots, labelled good ('+') or bad ('-').
//
// "out.arff" layout: "@relation buildings", one "@attribute attI real" per
// attribute site numbered so far (attributeCount), "@attribute class {+,-}",
// "@data", then rows "v0,v1,...,class" where a missing slot, or a draw that
// is not a finite number (the learner cannot read inf or nan), is "?".
#pragma once

#include <string>

constexpr const char* LEARNING_FILE = "out.arff";

// Key 'n': create (or truncate) the file and write the header. A file that
// cannot be written is reported in one line (the labels would be lost).
void startLearningFile(const std::string& path = LEARNING_FILE);

// Keys '+' and '-': append one row per component of the shown building, in
// the order the derivation finished them. Does nothing unless exactly one
// building is shown. A slot the component lacks is written as missing.
void labelBuilding(char classLabel, const std::string& path = LEARNING_FILE);

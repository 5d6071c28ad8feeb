// The learner data file: the components of labelled buildings as rows of
// their attribute slots, labelled good ('+') or bad ('-').
//
// "out.arff" layout: "@relation buildings", one "@attribute attI real" per
// attribute site numbered so far (attributeCount), "@attribute class {+,-}",
// "@data", then for each labelled building the comment "% building" and its
// rows "v0,v1,...,class", where a missing slot, or a draw that is not a
// finite number (the learner cannot read inf or nan), is "?". The learner
// skips the comments; they tell how many buildings the rows came from.
#pragma once

#include "scene/component.h"

#include <string>

constexpr const char* LEARNING_FILE = "out.arff";

// Key 'n': create (or truncate) the file, write the header and say so. A
// file that cannot be written is reported in one line (the labels would be
// lost).
void startLearningFile(const std::string& path = LEARNING_FILE);

// Keys '+' and '-': append one row per component of the shown building, in
// the order the derivation finished them, and say how many (the file gets its
// header first when it is empty or missing). Refused with one line unless
// exactly one building is shown and it is not a gallery, or when the rows do
// not fit the file's header (see LabelWriter). A slot the component lacks is
// written as missing.
void labelBuilding(char classLabel, const std::string& path = LEARNING_FILE);

// Key 'b' and "Label Gallery": appends every gallery building's rows to the
// learning file, liked ones good and the others bad, as keys '+' and '-' do,
// and says how many; refused in one line when no gallery is shown.
void labelGallery();

// Labelled buildings appended to the learning file, each building in one
// write, so that it reaches the file whole or not at all, even when the
// program is killed mid-label. Rows have attributeCount values; a file whose
// header declares another number of attributes (started before another
// grammar was loaded), or that has no learning header, gets none of them.
class LabelWriter {
public:
    // Opens path for appending; an empty or missing file gets the header
    // first. Refused, and nothing is written, when the rows do not fit the
    // file's header.
    explicit LabelWriter(const std::string& path);
    ~LabelWriter();
    LabelWriter(const LabelWriter&) = delete;
    LabelWriter& operator=(const LabelWriter&) = delete;

    // Appends the building's comment and rows; returns its row count.
    long add(const Building& building, char classLabel);

    // Closes the file; false after printing the line that says the labels
    // were not saved, or why they were refused. Also says how many drawn
    // values were not finite.
    bool finish();

private:
    std::string path;
    int fd;
    bool written;
    int notFinite = 0;
    std::string refusal;  // why nothing is written; empty when the rows fit
};

// The header of the learning file "out.arff": the attributes its rows have.
//
// Layout: "@relation buildings", "@attribute attI real" for I = 0, 1, ...,
// one per attribute site numbered when the file was started,
// "@attribute class {+,-}", "@data". Blank lines and comments ('%') may
// stand between them. Rows appended later must have as many values as the
// header declares attributes, or the learner cannot read the file.
#pragma once

#include "grammar/site_places.h"

#include <string>

// The header for a file whose rows have `attributes` values before the class.
// Before "@data" a comment gives the place of each attribute that `places`
// knows, "% att0: town.grammar:3:14 rand(8, 22)", so that what the learner
// names can be found in the grammar without it.
std::string learningHeader(int attributes, const SitePlaces& places);

enum class HeaderKind {
    None,     // the file is missing or empty: it gets the header first
    Learning, // the header above, declaring `attributes`
    Other     // anything else: rows appended to it would not be read
};

struct LearningHeader {
    HeaderKind kind = HeaderKind::None;
    int attributes = 0;  // the attI declared; valid for Learning
    SitePlaces places;   // the places its comments give; valid for Learning
};

// Reads the header at the top of path (at most MAX_HEADER_BYTES of it). A
// file that cannot be opened reads as None: writing to it says why.
LearningHeader readLearningHeader(const std::string& path);
constexpr long MAX_HEADER_BYTES = 1 << 20;  // far beyond the attributes of 1000 rules' sites

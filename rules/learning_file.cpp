/*
 * Writes the learning file's header and reads an existing one back. learningHeader emits the
 * relation, one real attribute per site, the class, a place comment per known site and "@data".
 * readLearningHeader walks a file's top line by line against that same layout, counting the attI
 * it meets and collecting place comments; both sides share the PLACE_COMMENT prefix, so what one
 * writes the other reads.
 */
#include "rules/learning_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

// A header keyword such as "@data", in any case, as the learner reads it.
bool isKeyword(const std::string& word, const char* keyword)
{
    // Lengths are compared first, so "@dat" or "@datas" never match "@data"; only the word is
    // lowered, so the keyword must be given in lower case.
    if (word.size() != std::char_traits<char>::length(keyword))
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) != keyword[i])
            return false;
    return true;
}

const char PLACE_COMMENT[] = "% ";

// "att0: town.grammar:3:14 rand(8, 22)" into places; anything else is left.
void readPlace(const std::string& text, SitePlaces& places)
{
    const size_t end = text.find(": ");
    // attI with I of at most nine digits, which an int holds.
    if (text.compare(0, 3, "att") != 0 || end == std::string::npos || end == 3 || end > 12 ||
        text.find_first_not_of("0123456789", 3) != end)
        return;
    // Trace: "att12: town.grammar:3:14 rand(8, 22)" gives end 5 and places[12] =
    // "town.grammar:3:14 rand(8, 22)"; a later line for the same index replaces the earlier one.
    places[std::stoi(text.substr(3, end - 3))] = text.substr(end + 2);
}

}  // namespace

std::string learningHeader(int attributes, const SitePlaces& places)
{
    std::ostringstream out;
    out << "@relation buildings\n";
    for (int i = 0; i < attributes; ++i)
        out << "@attribute att" << i << " real\n";
    out << "@attribute class {+,-}\n";
    for (const auto& place : places)
        if (place.first >= 0 && place.first < attributes) {
            // A comment is one line, whatever the grammar's file name holds.
            std::string line = attributeLine(place.first, places, "");
            // A line break left in it would start a line that readLearningHeader could take for a
            // stray keyword, reporting the file as Other.
            std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
            out << PLACE_COMMENT << line << "\n";
        }
    out << "@data\n";
    return out.str();
}

LearningHeader readLearningHeader(const std::string& path)
{
    LearningHeader header;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return header;
    std::ifstream in(path);
    if (!in)
        return header;
    // From here every early return reports Other; only a complete header up to "@data" makes it
    // Learning.
    header.kind = HeaderKind::Other;
    std::string line;
    long bytes = 0;
    bool relation = false, classSeen = false;
    int attributes = 0;
    // Each line counts with its newline; a header running past MAX_HEADER_BYTES, or ending without
    // "@data", falls out of the loop as Other.
    while (bytes < MAX_HEADER_BYTES && std::getline(in, line)) {
        bytes += static_cast<long>(line.size()) + 1;
        std::istringstream words(line);
        std::string keyword;
        if (line.compare(0, sizeof PLACE_COMMENT - 1, PLACE_COMMENT) == 0)
            readPlace(line.substr(sizeof PLACE_COMMENT - 1), header.places);
        if (!(words >> keyword) || keyword[0] == '%')
            continue;
        if (!relation) {
            if (!isKeyword(keyword, "@relation"))
                return header;
            relation = true;
        } else if (isKeyword(keyword, "@attribute")) {
            // attI in order, then the class last.
            std::string name, type;
            words >> name;
            std::getline(words, type);
            type.erase(std::remove_if(type.begin(), type.end(), ::isspace), type.end());
            // Trace: "att0", "att1", then "class" pass, the counter rising once per attI; "att2"
            // right after "att0" fails, "{+, -}" passes once blanks are removed, and any attribute
            // after the class fails. The attI type is not checked.
            if (classSeen || (name == "class" ? type != "{+,-}" : name != "att" + std::to_string(attributes++)))
                return header;
            classSeen = name == "class";
        } else {
            if (isKeyword(keyword, "@data") && classSeen) {
                header.kind = HeaderKind::Learning;
                header.attributes = attributes;
            }
            return header;
        }
    }
    return header;
}

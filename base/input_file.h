// Whole-file reads of what the user hands the program (grammars, the rule
// learner's listing, the rule file): only regular files, and only up to a
// size no real input comes near, so that a folder, a device or a runaway
// file gets one line instead of a hang, a crash or gigabytes of memory.
#pragma once

#include <cstddef>
#include <string>

constexpr std::size_t MAX_INPUT_BYTES = 16u << 20;  // 16 MB

enum class InputProblem {
    None,
    Missing,     // no such file
    Unopenable,  // there, but it cannot be opened (permissions, a loop of links)
    Folder,
    NotRegular,  // a device, a pipe, a socket
    Unreadable,  // opened or read with an error
    TooLarge     // over the limit
};

struct InputFile {
    InputProblem problem = InputProblem::None;
    std::string text;       // the whole file when problem is None
    std::string errorText;  // the system's words for Unopenable and Unreadable
};

InputFile readInputFile(const std::string& path, std::size_t limit = MAX_INPUT_BYTES);

// The checks of readInputFile but the size's, without reading: for files
// read a piece at a time (footprints/), whose size has no limit.
InputFile checkInputFile(const std::string& path);

// What is wrong, to follow "Cannot read <path>: ", e.g. "it is a folder".
std::string describeProblem(const InputFile& file, std::size_t limit = MAX_INPUT_BYTES);

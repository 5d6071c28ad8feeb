// The program's command line, parsed with CLI11. Without a subcommand it
// starts the window:  marrowick [--seed N] [--watch] [GRAMMAR] [toolkit options].
// A subcommand, named as the first argument, runs without a window:
//   marrowick generate [options] GRAMMAR
//   marrowick check GRAMMAR
// A new subcommand adds its options struct, a Command and a row to the
// subcommand table of command_line.cpp.
#pragma once

#include <string>
#include <vector>

// The seed of the process's random generator: given, or the time.
struct SeedOption {
    bool given = false;
    unsigned value = 0;  // valid when given
};

struct WindowOptions {
    SeedOption seed;
    bool watch = false;              // Reload on Save from the start
    bool grammarGiven = false;
    std::string grammar;             // loaded at start-up; valid when grammarGiven
    std::vector<char*> toolkitArgs;  // program name, the toolkit's options, then a null
};

// Picture settings of `generate --picture`: the window's defaults.
struct PictureOptions {
    std::string path;        // PNG file; empty for no picture
    int width = 800;
    int height = 600;
    bool textures = true;
    bool lights = true;
    bool lines = true;
    bool glow = false;
};

struct GenerateOptions {
    SeedOption seed;
    bool city = false;      // the 6 by 6 city of key 'c' instead of one building
    std::string output;     // file to write; its extension names the format; empty for none
    PictureOptions picture;
    bool stats = false;     // print the rule statistics of the generation
    std::string grammar;
};

struct CheckCommandOptions {
    std::string grammar;
};

enum class Command {
    Exit,      // help, version or bad usage: exit with exitStatus
    Window,
    Generate,
    Check,
};

struct CommandLine {
    Command command = Command::Exit;
    int exitStatus = 0;  // valid for Command::Exit: 0 after help or version, 2 for bad usage
    WindowOptions window;
    GenerateOptions generate;
    CheckCommandOptions check;
};

// Parses argv; help, version and usage errors are printed here (errors as
// one line on standard error). argv must outlive the result (toolkitArgs
// points into it).
CommandLine parseCommandLine(int argc, char** argv);

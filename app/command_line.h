// The program's command line, parsed with CLI11. Without a subcommand it
// starts the window:  marrowick [--seed N] [--watch] [GRAMMAR] [toolkit options].
// A subcommand, named as the first argument, runs without a window:
//   marrowick generate [options] GRAMMAR
//   marrowick check GRAMMAR
//   marrowick learn [--weka JAR] [-o RULES] out.arff
//   marrowick tileset [--threads N] DIR
//   marrowick serve [--port N] DIR
// A new subcommand adds its options struct, a Command and a row to the
// subcommand table of command_line.cpp.
#pragma once

#include "base/task_pool.h"

#include <algorithm>
#include <string>
#include <vector>

// The seed of the process's random generator: given, or the time.
struct SeedOption {
    bool given = false;
    unsigned value = 0;  // valid when given
};

struct WindowOptions {
    SeedOption seed;
    int galleryWidth = 3;            // buildings of a gallery along x (key 'a')
    int galleryHeight = 3;           // along z
    bool watch = false;              // Reload on Save from the start
    std::string lots;                // --lots: key 'c' makes the city on this footprint file; empty for the grid
    int threads = machineThreads();  // 1 to MAX_THREADS: a city's lots derived at once
    std::string weka;                // the learner's jar for Learn Rules; empty for wekaJar()'s choice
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

// The part of a city one run makes: the lots whose row-major index i has
// i mod count = index.
struct ShardOption {
    bool given = false;
    long index = 0;  // K of --shard K/N
    long count = 1;  // N
};

struct GenerateOptions {
    SeedOption seed;
    bool city = false;      // a city instead of one building: --city, --grid, --lots or --shard
    std::string lots;       // --lots: a footprint file whose outlines are the lots; empty for the grid
    int gridWidth = 6;      // lots along x; valid when city
    int gridHeight = 6;     // lots along z; valid when city
    ShardOption shard;
    bool digests = false;   // a line per lot with its digest
    std::string output;     // file to write; its extension names the format; empty for none
    bool compress = false;  // --compress: glTF geometry quantized and compressed
    PictureOptions picture;
    bool stats = false;     // print the rule statistics of the generation
    std::string rules;      // decision rules to apply (a learner listing or a rule file); empty for none
    int threads = machineThreads();  // 1 to MAX_THREADS: lots derived, meshes and images made at once
    std::string grammar;
};

struct LearnCommandOptions {
    std::string jar;     // the learner's jar; empty for wekaJar()'s choice
    std::string output;  // the listing's file; empty for standard output
    std::string data;    // the learning file
};

struct TilesetCommandOptions {
    std::string folder;              // where the shards wrote their leaves, ending in '/'
    int threads = machineThreads();  // 1 to MAX_THREADS: parents' meshes made at once
};

struct CheckCommandOptions {
    std::string grammar;
    bool sites = false;  // --sites: list the attribute sites instead of checking
};

// The port `serve` listens on when --port is not given.
constexpr int DEFAULT_SERVE_PORT = 8080;

struct ServeCommandOptions {
    std::string path;                // a folder, its tileset.json or one .glb
    int port = DEFAULT_SERVE_PORT;   // 0 for any free port
};

enum class Command {
    Exit,      // help, version or bad usage: exit with exitStatus
    Window,
    Generate,
    Check,
    Learn,
    Tileset,
    Serve,
};

struct CommandLine {
    Command command = Command::Exit;
    int exitStatus = 0;  // valid for Command::Exit: 0 after help or version, 2 for bad usage
    WindowOptions window;
    GenerateOptions generate;
    CheckCommandOptions check;
    LearnCommandOptions learn;
    TilesetCommandOptions tileset;
    ServeCommandOptions serve;
};

// Parses argv; help, version and usage errors are printed here (errors as
// one line on standard error). argv must outlive the result (toolkitArgs
// points into it).
CommandLine parseCommandLine(int argc, char** argv);

#include "app/command_line.h"

#include "export/scene_writer.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char WINDOW_USAGE[] =
    "Usage: marrowick [--seed N] [GRAMMAR] [toolkit options]\n"
    "       marrowick generate [options] GRAMMAR   (see marrowick generate --help)\n"
    "Grows 3-D buildings from a shape grammar and shows them in a window.\n"
    "\n"
    "Options:\n"
    "  --seed N     seed the random generator with N (0 to 4294967295) instead of the time\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "  GRAMMAR      grammar file loaded at start-up, as File > Load Grammar does\n"
    "Other options starting with '-' (such as -display HOST:0) go to the toolkit.\n"
    "\n"
    "Keys on the view (click it first):\n"
    "  space   generate a building          c       generate a city of 6 by 6 lots\n"
    "  1 2 l   toggle textures, lights, outlines\n"
    "  r       reset the view               z       hold and move the mouse to zoom\n"
    "  n + -   start out.arff, add the shown building as good, as bad\n"
    "  5       build the graphics-card shader\n"
    "  s g     building, city on the graphics card\n"
    "  8 9     benchmark the processor, the graphics card\n"
    "  q       reload the grammar\n"
    "  Ctrl+L  load a grammar   Ctrl+R  load learned rules   Ctrl+E  export   Ctrl+Q  quit\n"
    "Drag with the left button to turn the view.\n";

// Toolkit options that take a value, so the value is not taken for a grammar.
const char* const TOOLKIT_VALUE_OPTIONS[] = {"-display", "-tracelevel"};

constexpr int USAGE_ERROR = 2;

bool isToolkitValueOption(const char* arg)
{
    for (const char* option : TOOLKIT_VALUE_OPTIONS)
        if (std::strcmp(arg, option) == 0)
            return true;
    return false;
}

// A whole decimal number from 0 to UINT_MAX, nothing else.
bool parseSeed(const std::string& text, unsigned& seed)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value > UINT_MAX)
        return false;
    seed = static_cast<unsigned>(value);
    return true;
}

// "--seed N": taken as text and checked here, so that every bad value gets
// the same one-line message. Without a value it reads as empty.
struct SeedText {
    std::string text;
    CLI::Option* option = nullptr;

    void addTo(CLI::App& app)
    {
        option = app.add_option("--seed", text,
                                "seed the random generator with N (0 to 4294967295) instead of the time")
                     ->type_name("N")
                     ->expected(0, 1);
    }

    // False after printing why the value is refused.
    bool read(SeedOption& seed) const
    {
        if (option->count() == 0)
            return true;
        if (!parseSeed(text, seed.value)) {
            if (text.empty())
                std::fprintf(stderr, "marrowick: --seed needs a whole number from 0 to %u\n", UINT_MAX);
            else
                std::fprintf(stderr, "marrowick: --seed needs a whole number from 0 to %u, not '%s'\n",
                             UINT_MAX, text.c_str());
            return false;
        }
        seed.given = true;
        return true;
    }
};

CommandLine exitWith(int status)
{
    CommandLine line;
    line.command = Command::Exit;
    line.exitStatus = status;
    return line;
}

// One line on standard error for any usage error CLI11 finds.
CommandLine usageError(const CLI::ParseError& error)
{
    std::fprintf(stderr, "marrowick: %s (try --help)\n", error.what());
    return exitWith(USAGE_ERROR);
}

// --- Subcommands --------------------------------------------------------

// "WxH" with both sides from 1 to MAX_PICTURE_SIDE.
constexpr int MAX_PICTURE_SIDE = 8192;  // within Mesa's largest renderbuffer

CommandLine parseGenerate(std::vector<std::string> args)
{
    CommandLine line;
    line.command = Command::Generate;
    GenerateOptions& options = line.generate;

    CLI::App app("Generates one building, or a city with --city, without a window, exactly as\n"
                 "the window does with the same --seed and space (or 'c') as its first command.",
                 "marrowick generate");
    app.set_help_flag("--help", "print this help and exit");
    SeedText seed;
    seed.addTo(app);
    app.add_flag("--city", options.city, "the city of 6 by 6 lots of key 'c' instead of one building");
    app.add_option("-o,--output", options.output,
                   "write the result to FILE, in the format of its extension: .glb (binary glTF),\n"
                   ".gltf (glTF, its .bin and .png files beside it) or .obj (its .mtl and\n"
                   "texture images beside it)")
        ->type_name("FILE");
    app.add_option("GRAMMAR", options.grammar, "the grammar file")->required()->type_name("");
    app.footer("Exit status: 0 done; 1 the grammar cannot be loaded or a file cannot be written;\n"
               "2 bad usage.");

    try {
        std::reverse(args.begin(), args.end());  // CLI11 takes the vector last argument first
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return exitWith(0);
    } catch (const CLI::ParseError& error) {
        return usageError(error);
    }
    if (!seed.read(options.seed))
        return exitWith(USAGE_ERROR);
    if (!options.output.empty() && exportFormatOf(options.output) == ExportFormat::Unknown) {
        std::fprintf(stderr, "marrowick: %s\n", unknownFormatMessage(options.output).c_str());
        return exitWith(USAGE_ERROR);
    }
    return line;
}

struct Subcommand {
    const char* name;
    CommandLine (*parse)(std::vector<std::string> args);  // the arguments after the name
};

const Subcommand SUBCOMMANDS[] = {
    {"generate", parseGenerate},
};

// --- The window ---------------------------------------------------------

// Options with one dash (and the values of those that take one) belong to
// the toolkit, which parses them itself; CLI11 sees the rest. An argument
// after "--" is never the toolkit's, nor the value of --seed.
CommandLine parseWindow(int argc, char** argv)
{
    CommandLine line;
    line.command = Command::Window;
    WindowOptions& options = line.window;

    options.toolkitArgs.push_back(argv[0]);
    std::vector<std::string> ours;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnded && std::strcmp(arg, "--") == 0)
            optionsEnded = true;
        if (!optionsEnded && std::strcmp(arg, "--seed") == 0 && i + 1 < argc) {
            ours.push_back(arg);
            ours.push_back(argv[++i]);
        } else if (!optionsEnded && arg[0] == '-' && arg[1] != '-' && arg[1] != '\0') {
            options.toolkitArgs.push_back(argv[i]);
            if (isToolkitValueOption(arg) && i + 1 < argc)
                options.toolkitArgs.push_back(argv[++i]);
        } else {
            ours.push_back(arg);
        }
    }
    options.toolkitArgs.push_back(nullptr);

    CLI::App app("", "marrowick");
    app.set_help_flag();
    bool help = false, version = false;
    app.add_flag("--help", help);
    app.add_flag("--version", version);
    SeedText seed;
    seed.addTo(app);
    CLI::Option* grammar = app.add_option("GRAMMAR", options.grammar);

    try {
        std::reverse(ours.begin(), ours.end());
        app.parse(ours);
    } catch (const CLI::ParseError& error) {
        return usageError(error);
    }
    if (help) {
        std::fputs(WINDOW_USAGE, stdout);
        return exitWith(0);
    }
    if (version) {
        std::printf("Marrowick %s\n", MARROWICK_VERSION);
        return exitWith(0);
    }
    if (!seed.read(options.seed))
        return exitWith(USAGE_ERROR);
    options.grammarGiven = grammar->count() > 0;
    return line;
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv)
{
    if (argc > 1)
        for (const Subcommand& subcommand : SUBCOMMANDS)
            if (std::strcmp(argv[1], subcommand.name) == 0)
                return subcommand.parse(std::vector<std::string>(argv + 2, argv + argc));
    return parseWindow(argc, argv);
}

// Process entry: our own command line, the toolkit application and the main window.
#include "app/main_window.h"

#include "engine/console.h"
#include "engine/operations.h"
#include "engine/random.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

const char USAGE[] =
    "Usage: marrowick [--seed N] [GRAMMAR] [toolkit options]\n"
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
    "  Ctrl+L  load a grammar   Ctrl+R  load learned rules   Ctrl+Q  quit\n"
    "Drag with the left button to turn the view.\n";

// Toolkit options that take a value, so the value is not taken for a grammar.
const char* const TOOLKIT_VALUE_OPTIONS[] = {"-display", "-tracelevel"};

struct CommandLine {
    bool seedGiven = false;
    unsigned seed = 0;
    bool grammarGiven = false;
    std::string grammar;             // valid when grammarGiven
    std::vector<char*> toolkitArgs;  // program name and the toolkit's options
};

// A whole decimal number from 0 to UINT_MAX, nothing else.
bool parseSeed(const char* text, unsigned& seed)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || value > UINT_MAX)
        return false;
    seed = static_cast<unsigned>(value);
    return true;
}

bool isToolkitValueOption(const char* arg)
{
    for (const char* option : TOOLKIT_VALUE_OPTIONS)
        if (std::strcmp(arg, option) == 0)
            return true;
    return false;
}

// Returns -1 to go on, otherwise the exit status (help, version, bad usage).
int parseCommandLine(int argc, char** argv, CommandLine& line)
{
    line.toolkitArgs.push_back(argv[0]);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnded && std::strcmp(arg, "--help") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (!optionsEnded && std::strcmp(arg, "--version") == 0) {
            std::printf("Marrowick %s\n", MARROWICK_VERSION);
            return 0;
        }
        if (!optionsEnded && std::strncmp(arg, "--seed", 6) == 0 && (arg[6] == '\0' || arg[6] == '=')) {
            const char* value = arg[6] == '=' ? arg + 7 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!parseSeed(value, line.seed)) {
                if (value)
                    std::fprintf(stderr, "marrowick: --seed needs a whole number from 0 to %u, not '%s'\n",
                                 UINT_MAX, value);
                else
                    std::fprintf(stderr, "marrowick: --seed needs a whole number from 0 to %u\n", UINT_MAX);
                return 2;
            }
            line.seedGiven = true;
        } else if (!optionsEnded && std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && std::strncmp(arg, "--", 2) == 0) {
            std::fprintf(stderr, "marrowick: unknown option '%s' (try --help)\n", arg);
            return 2;
        } else if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
            line.toolkitArgs.push_back(argv[i]);
            if (isToolkitValueOption(arg) && i + 1 < argc)
                line.toolkitArgs.push_back(argv[++i]);
        } else if (!line.grammarGiven) {
            line.grammarGiven = true;
            line.grammar = arg;
        } else {
            std::fprintf(stderr, "marrowick: one grammar at a time: '%s' follows '%s'\n",
                         arg, line.grammar.c_str());
            return 2;
        }
    }
    line.toolkitArgs.push_back(nullptr);
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    initConsole();
    CommandLine line;
    int status = parseCommandLine(argc, argv, line);
    if (status >= 0)
        return status;

    seedRandom(line.seedGiven ? line.seed : static_cast<unsigned>(std::time(nullptr)));
    fillOperationTable();

    FXApp application("Marrowick", "Quillane");
    int toolkitArgc = static_cast<int>(line.toolkitArgs.size()) - 1;
    application.init(toolkitArgc, line.toolkitArgs.data());
    new MainWindow(&application);
    application.create();
    if (line.grammarGiven)
        openGrammar(line.grammar);
    return application.run();
}

// Loading a grammar file into loadedGrammar.
#include "grammar/loader.h"

#include "engine/commands.h"
#include "grammar/parser.h"
#include "grammar/scanner.h"

#include <sys/stat.h>

#include <cstdio>

// A directory opens like a file but cannot be read; the scanner would end
// the process on the read error, so it counts as not found.
static bool isDirectory(std::FILE* file)
{
    struct stat status;
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

bool loadGrammar(const std::string& path, bool verbose)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file && isDirectory(file)) {
        std::fclose(file);
        file = nullptr;
    }
    if (!file) {
        std::printf("File not found.\n");
        return false;
    }
    grammarFileName = path;
    clearGrammar();
    scannerNotes = verbose;
    const bool loaded = parseGrammar(file, loadedGrammar) == PARSE_OK;
    scannerNotes = true;
    if (!loaded)
        std::printf("Error in parsing\n");
    else if (verbose)
        printGrammar(loadedGrammar);
    std::fclose(file);
    return loaded;
}

void clearGrammar()
{
    for (int i = 0; i < loadedGrammar.ruleCount; ++i)
        releaseRule(loadedGrammar.rules[i]);
    loadedGrammar.ruleCount = 0;
}

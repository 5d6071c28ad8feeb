// Loading a grammar file into loadedGrammar.
#include "grammar/loader.h"

#include "engine/commands.h"
#include "engine/input_file.h"
#include "grammar/parser.h"
#include "grammar/scanner.h"

#include <cstdio>

bool loadGrammar(const std::string& path, bool verbose)
{
    // Read whole and bounded first: the scanner would end the process on a
    // read error (a folder), block on a pipe, or eat a device without end.
    const InputFile input = readInputFile(path);
    if (input.problem == InputProblem::Missing) {
        std::printf("File not found.\n");
        return false;
    }
    if (input.problem != InputProblem::None) {
        std::printf("Cannot read %s: %s\n", path.c_str(), describeProblem(input).c_str());
        return false;
    }
    grammarFileName = path;
    clearGrammar();
    std::FILE* file = fmemopen(const_cast<char*>(input.text.data()), input.text.size(), "r");
    scannerNotes = verbose;
    const bool loaded = file && parseGrammar(file, loadedGrammar) == PARSE_OK;
    scannerNotes = true;
    if (!loaded)
        std::printf("Error in parsing\n");
    else if (verbose)
        printGrammar(loadedGrammar);
    if (file)
        std::fclose(file);
    return loaded;
}

void clearGrammar()
{
    for (int i = 0; i < loadedGrammar.ruleCount; ++i)
        releaseRule(loadedGrammar.rules[i]);
    loadedGrammar.ruleCount = 0;
}

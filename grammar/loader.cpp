// Loading a grammar file into loadedGrammar.
#include "grammar/loader.h"

#include "engine/asset_library.h"
#include "session/commands.h"
#include "base/input_file.h"
#include "grammar/check.h"
#include "grammar/diagnostics.h"
#include "grammar/parser.h"
#include "grammar/scanner.h"

#include <cstdio>

namespace {

// The file read whole and bounded first: the scanner would end the process
// on a read error (a folder), block on a pipe, or eat a device without end.
// False after the lines that say why it cannot be read: "File not found."
// for every file that cannot be opened, then the reason when it is there.
bool readWhole(const std::string& path, InputFile& input)
{
    input = readInputFile(path);
    if (input.problem == InputProblem::None)
        return true;
    if (input.problem == InputProblem::Missing || input.problem == InputProblem::Unopenable)
        std::printf("File not found.\n");
    if (input.problem != InputProblem::Missing)
        std::printf("Cannot read %s: %s\n", path.c_str(), describeProblem(input).c_str());
    return false;
}

// Parse the text into result. A failure has printed the parser's own line;
// "Error in parsing" follows, then where the file went wrong, then the word
// that may misspell an operation.
bool parseText(const std::string& path, const std::string& text, Grammar& result)
{
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ParseError error{};
    const bool parsed = file && parseGrammar(file, result, &error) == PARSE_OK;
    if (file)
        std::fclose(file);
    if (!parsed) {
        std::printf("Error in parsing\n");
        if (file)
            printLocated(path, error.at, error.what, sourceLines(text));
        if (!error.hint.empty())
            std::printf("%s\n", error.hint.c_str());
    }
    return parsed;
}

}  // namespace

bool loadGrammar(const std::string& path, bool verbose)
{
    InputFile input;
    if (!readWhole(path, input))
        return false;
    grammarFileName = path;
    clearGrammar();
    scannerNotes = verbose;
    const bool loaded = parseText(path, input.text, loadedGrammar);
    scannerNotes = true;
    if (!loaded)
        return false;
    // Read once here; derivations only look the assets up.
    const std::vector<AssetProblem> problems = loadAssets(loadedGrammar);
    const bool checked = verbose && checkAfterLoad;
    if (verbose)
        printGrammar(loadedGrammar);
    if (checked)
        printWarnings(path, checkGrammar(loadedGrammar, *checkAfterLoad, scannedStrays()),
                      sourceLines(input.text));
    else if (!problems.empty()) {
        // The check would have said it; a quiet load still does, once.
        std::vector<GrammarWarning> warnings;
        for (const AssetProblem& p : problems)
            warnings.push_back(assetWarning(p.name, ASSET_FOLDER, p.problem, p.at));
        printWarnings(path, warnings, sourceLines(input.text));
    }
    return true;
}

bool readGrammarFile(const std::string& path, Grammar& result, std::vector<std::string>& lines,
                     std::vector<StrayCharacter>& strays)
{
    InputFile input;
    if (!readWhole(path, input) || !parseText(path, input.text, result))
        return false;
    lines = sourceLines(input.text);
    strays = scannedStrays();
    return true;
}

void clearGrammar()
{
    for (int i = 0; i < loadedGrammar.ruleCount; ++i)
        releaseRule(loadedGrammar.rules[i]);
    loadedGrammar.ruleCount = 0;
}

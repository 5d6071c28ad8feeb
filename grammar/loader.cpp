// Reading grammar files.
#include "grammar/loader.h"

#include "grammar/diagnostics.h"
#include "grammar/parser.h"
#include "grammar/scanner.h"

#include <cstdio>

// Returns true only when readInputFile reports InputProblem::None; every other problem is reported
// here and ends in false.
bool readGrammarInput(const std::string& path, InputFile& input)
{
    input = readInputFile(path);
    if (input.problem == InputProblem::None)
        return true;
    // Only a missing or unopenable file prints "File not found."; any other problem goes straight
    // to the "Cannot read" line.
    if (input.problem == InputProblem::Missing || input.problem == InputProblem::Unopenable)
        std::printf("File not found.\n");
    // The reason too, with the path as it was given, unless no path was (key
    // 'q' before any grammar was loaded).
    if (!path.empty())
        std::printf("Cannot read %s: %s\n", path.c_str(), describeProblem(input).c_str());
    return false;
}

bool parseGrammarText(const std::string& path, const std::string& text, Grammar& result)
{
    // The parser reads from a FILE*, so the text already in memory is wrapped as a read-only
    // stream; text must stay alive until the stream is closed just below.
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ParseError error{};
    // If fmemopen fails, the parser is never called and the result counts as a parse failure.
    const bool parsed = file && parseGrammar(file, result, &error) == PARSE_OK;
    if (file)
        std::fclose(file);
    if (!parsed) {
        std::printf("Error in parsing\n");
        // Without a stream the parser never ran, so error holds no position to point at.
        if (file)
            printLocated(path, error.at, error.what, sourceLines(text));
        if (!error.hint.empty())
            std::printf("%s\n", error.hint.c_str());
    }
    return parsed;
}

bool readGrammarFile(const std::string& path, Grammar& result, std::vector<std::string>& lines,
                     std::vector<StrayCharacter>& strays)
{
    InputFile input;
    if (!readGrammarInput(path, input) || !parseGrammarText(path, input.text, result))
        return false;
    // The lines and strays are filled only on success; scannedStrays is read right after this
    // file's parse, before anything else is scanned.
    lines = sourceLines(input.text);
    strays = scannedStrays();
    return true;
}

UninstalledGrammar::UninstalledGrammar(const std::string& path) : grammar(std::make_unique<Grammar>())
{
    // The scanner's notes are switched off only around this read and back on afterwards, so other
    // loads still print them.
    scannerNotes = false;
    read = readGrammarFile(path, *grammar, lines, strays);
    scannerNotes = true;
}

UninstalledGrammar::~UninstalledGrammar()
{
    // Releases what each rule owns; the Grammar itself is freed afterwards by the unique_ptr.
    for (int i = 0; i < grammar->ruleCount; ++i)
        releaseRule(grammar->rules[i]);
}

void clearGrammar()
{
    for (int i = 0; i < loadedGrammar.ruleCount; ++i)
        releaseRule(loadedGrammar.rules[i]);
    // Resetting the count leaves loadedGrammar empty, and a second call releases nothing because
    // its loop runs zero times.
    loadedGrammar.ruleCount = 0;
}

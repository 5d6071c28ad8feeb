#include "session/grammar_file.h"

#include "engine/asset_library.h"
#include "grammar/diagnostics.h"
#include "grammar/site_places.h"

std::string grammarFileName;
const CheckOptions* checkAfterLoad = nullptr;

bool loadGrammar(const std::string& path, bool verbose)
{
    InputFile input;
    if (!readGrammarInput(path, input))
        return false;
    grammarFileName = path;
    clearGrammar();
    scannerNotes = verbose;
    const bool loaded = parseGrammarText(path, input.text, loadedGrammar);
    scannerNotes = true;
    if (!loaded)
        return false;
    const std::vector<std::string> lines = sourceLines(input.text);
    for (const AttributeSite& site : attributeSites(loadedGrammar, lines))
        numberedSitePlaces[site.index] = sitePlace(path, site);
    // Read once here; derivations only look the assets up.
    const std::vector<AssetProblem> problems = loadAssets(loadedGrammar);
    const bool checked = verbose && checkAfterLoad;
    if (verbose)
        printGrammar(loadedGrammar);
    if (checked)
        printWarnings(path, checkGrammar(loadedGrammar, *checkAfterLoad, scannedStrays()),
                      lines);
    else if (!problems.empty()) {
        // The check would have said it; a quiet load still does, once.
        std::vector<GrammarWarning> warnings;
        for (const AssetProblem& p : problems)
            warnings.push_back(assetWarning(p.name, ASSET_FOLDER, p.problem, p.at));
        printWarnings(path, warnings, lines);
    }
    return true;
}

#include "session/grammar_file.h"

#include "engine/asset_library.h"
#include "engine/engine_state.h"
#include "grammar/diagnostics.h"
#include "grammar/site_places.h"
#include "rules/decision_rules.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

std::string grammarFileName;
const CheckOptions* checkAfterLoad = nullptr;

namespace {

std::string sitesFile;                  // the file loaded last, as a canonical path
std::vector<AttributeSite> fileSites;  // its sites as that load numbered them

std::string canonicalPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

// "att1", "att1 and att2", "att1, att2 and att3".
std::string attributeList(const std::vector<int>& indices)
{
    std::string list;
    for (size_t k = 0; k < indices.size(); ++k)
        list += (k == 0 ? "" : k + 1 == indices.size() ? " and " : ", ") + ("att" + std::to_string(indices[k]));
    return list;
}

std::string isOrAre(const std::vector<int>& indices)
{
    return indices.size() == 1 ? " is" : " are";
}

// The grammar of the file loaded last, loaded again: its sites take the
// numbers they had where they are the same (site_places.h: their key), and
// the others numbers from `first` (the count before the parse) on, so that
// learned rules and out.arff's columns keep meaning the same choices. The
// count ends after the new ones. Returns the sites, with gone and fresh the
// numbers of the sites that went and came.
std::vector<AttributeSite> keepSiteNumbers(const std::vector<std::string>& lines, int first,
                                           std::vector<int>& gone, std::vector<int>& fresh)
{
    std::map<std::string, int> before;
    for (const AttributeSite& site : fileSites)
        before[site.key] = site.index;
    std::map<int, int> renumbered;
    std::set<int> kept;
    int next = first;
    std::vector<AttributeSite> sites = attributeSites(loadedGrammar, lines);
    for (AttributeSite& site : sites) {
        const auto same = before.find(site.key);
        const int index = same != before.end() ? same->second : next++;
        if (same != before.end())
            kept.insert(index);
        else
            fresh.push_back(index);
        renumbered[site.index] = index;
        site.index = index;
    }
    renumberSites(loadedGrammar, renumbered);
    attributeCount = next;
    for (const AttributeSite& site : fileSites)
        if (!kept.count(site.index))
            gone.push_back(site.index);
    std::sort(sites.begin(), sites.end(),
              [](const AttributeSite& a, const AttributeSite& b) { return a.index < b.index; });
    return sites;
}

// One line when a reload changed the random choices; decision rules about
// a choice that went are switched off, since they would steer nothing.
void reportChangedSites(const std::vector<int>& gone, const std::vector<int>& fresh)
{
    if (gone.empty() && fresh.empty())
        return;
    std::string line = "The reload changed the grammar's random choices: ";
    if (!gone.empty())
        line += attributeList(gone) + isOrAre(gone) + " gone" + (fresh.empty() ? "" : ", ");
    if (!fresh.empty())
        line += attributeList(fresh) + isOrAre(fresh) + " new";
    if (decisionRulesEnabled && !decisionRules.empty()) {
        const std::set<int> named = attributesNamed(decisionRules);
        std::vector<int> lost;
        for (int index : gone)
            if (named.count(index))
                lost.push_back(index);
        if (!lost.empty()) {
            decisionRulesEnabled = false;
            line += "; decision rules off, as they are about " + attributeList(lost) + ": learn them again";
        } else {
            line += "; decision rules stay on, their " + attributeList(std::vector<int>(named.begin(), named.end())) +
                    " unchanged";
        }
    }
    std::cout << line << "\n";
}

}  // namespace

void forgetGrammarFile()
{
    grammarFileName.clear();
    sitesFile.clear();
    fileSites.clear();
}

bool loadGrammar(const std::string& path, bool verbose)
{
    InputFile input;
    if (!readGrammarInput(path, input))
        return false;
    grammarFileName = path;
    clearGrammar();
    const int first = attributeCount;
    scannerNotes = verbose;
    const bool loaded = parseGrammarText(path, input.text, loadedGrammar);
    scannerNotes = true;
    if (!loaded) {
        // No grammar holds the numbers the parse took: a file caught
        // half-written by Reload on Save must not move the next load's on.
        attributeCount = first;
        return false;
    }
    const std::vector<std::string> lines = sourceLines(input.text);
    const std::string file = canonicalPath(path);
    std::vector<int> gone, fresh;
    fileSites = file == sitesFile ? keepSiteNumbers(lines, first, gone, fresh) : attributeSites(loadedGrammar, lines);
    sitesFile = file;
    for (const AttributeSite& site : fileSites)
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
        // The check would have said it; a quiet load still does, once, in
        // the check's words.
        CheckOptions assetsRead;
        assetsRead.assetFolder = ASSET_FOLDER;
        assetsRead.assetProblem = assetProblem;  // what loadAssets found
        std::vector<GrammarWarning> warnings;
        for (GrammarWarning& w : assetWarnings(loadedGrammar, assetsRead))
            if (w.kind == WarningKind::MissingAsset || w.kind == WarningKind::UnreadableAsset
                || w.kind == WarningKind::PackedImages)
                warnings.push_back(std::move(w));
        printWarnings(path, warnings, lines);
    }
    reportChangedSites(gone, fresh);
    return true;
}

#include "app/authoring.h"

#include "engine/asset_library.h"
#include "scene/image_file.h"
#include "engine/lot_carry.h"
#include "engine/rule_statistics.h"
#include "grammar/site_places.h"
#include "session/grammar_file.h"
#include "session/grammar_watch.h"
#include "render/texture_cache.h"

#include <cstdio>

namespace {

CheckOptions checkOptions;
RuleStatistics statistics;

}  // namespace

CheckOptions programCheckOptions()
{
    CheckOptions options;
    options.textureFolder = TEXTURE_FOLDER;
    options.imageProblem = imageProblem;
    options.assetProblem = assetProblem;
    return options;
}

namespace {

// Whether a city of the grammar is made on every core and in shards, or lot
// by lot in order, and what makes it so.
CheckNote lotsNote(const Grammar& grammar)
{
    const LotCarry carry = lotCarry(grammar);
    if (!carry)
        return CheckNote{SourcePos{0, 0},
                         "lots are independent: a city is derived on every core and can be made in shards (--shard)"};
    return CheckNote{carry.at, "lots carry values: " + carry.reason() +
                                   ", so a city is made lot by lot in order, on one core, and --shard refuses it"};
}

}  // namespace

int runCheck(const CheckCommandOptions& options)
{
    if (options.sites)
        return printGrammarSites(options.grammar);
    CheckOptions check = programCheckOptions();
    check.lotsNote = lotsNote;
    return checkGrammarFile(options.grammar, check);
}

void installAuthoringTools()
{
    checkOptions = programCheckOptions();
    checkAfterLoad = &checkOptions;
    // Counting costs little next to the derivation itself, and the menu
    // asks for the generation already shown.
    ruleStatistics = &statistics;
}

void switchReloadOnSave(bool on)
{
    setReloadOnSave(on);
    std::printf("Reload on save: %s\n", on ? "on" : "off");
}

void showRuleStatistics()
{
    printRuleStatistics(statistics);
}

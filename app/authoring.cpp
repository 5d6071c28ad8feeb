#include "app/authoring.h"

#include "engine/asset_library.h"
#include "engine/image_file.h"
#include "engine/rule_statistics.h"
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

int runCheck(const CheckCommandOptions& options)
{
    return checkGrammarFile(options.grammar, programCheckOptions());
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

#include "app/authoring.h"

#include "engine/asset_library.h"
#include "engine/rule_statistics.h"
#include "session/grammar_file.h"
#include "session/grammar_watch.h"
#include "render/texture_cache.h"

#include <cstdio>

namespace {

// A texture the renderer can draw: FreeImage decodes it to 24 or 32 bits.
bool drawableImage(const std::string& path)
{
    return decodeTextureImage(path).uploadable();
}

CheckOptions checkOptions;
RuleStatistics statistics;

}  // namespace

CheckOptions programCheckOptions()
{
    CheckOptions options;
    options.textureFolder = TEXTURE_FOLDER;
    options.imageReadable = drawableImage;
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

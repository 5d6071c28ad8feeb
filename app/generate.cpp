#include "app/generate.h"

#include "engine/commands.h"
#include "engine/derivation.h"
#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "export/images.h"
#include "export/scene_writer.h"
#include "export/staged_files.h"
#include "engine/rule_statistics.h"
#include "grammar/loader.h"
#include "render/picture.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int FAILED = 1;

// The lots in the order the window derives them: one building on the start
// lot, or the city i-major as key 'c' does, so that the same seed gives the
// same random draws in the same order.
struct LotPlan {
    bool city;
    int count() const { return city ? cityGridSize * cityGridSize : 1; }
    int i(int k) const { return city ? k / cityGridSize : -1; }
    int j(int k) const { return city ? k % cityGridSize : -1; }
    BuildingComponent axiom(int k) const { return city ? cityLot(i(k), j(k)) : makeLot(0, 0, 0); }
};

int cannotWrite(const std::string& error)
{
    std::fprintf(stderr, "marrowick: %s\n", error.c_str());
    return FAILED;
}

// The buildings drawn as the window draws them, saved as PNG.
int savePicture(const PictureOptions& options)
{
    const unsigned start = tickCount();
    PictureSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.textures = options.textures;
    settings.lights = options.lights;
    settings.lines = options.lines;
    settings.glow = options.glow;
    std::vector<unsigned char> rgba, png;
    std::string error;
    if (!renderPicture(settings, rgba, error))
        return cannotWrite(error);
    StagedFiles files;
    std::FILE* file = files.open(options.path, error);
    if (!file)
        return cannotWrite(error);
    if (!encodePng(rgba.data(), options.width, options.height, png))
        return cannotWrite("cannot encode " + options.path + " as PNG");
    writeBytes(file, png.data(), png.size());
    if (!files.commit(error))
        return cannotWrite(error);
    std::printf("Drew a picture of %d by %d pixels to %s in %u ms\n", options.width, options.height,
                options.path.c_str(), tickCount() - start);
    return 0;
}

}  // namespace

// Each lot goes to the writer as soon as it is derived and is then dropped.
int runGenerate(const GenerateOptions& options)
{
    seedRandom(options.seed.given ? options.seed.value : static_cast<unsigned>(std::time(nullptr)));
    fillOperationTable();
    if (!loadGrammar(options.grammar, false))
        return FAILED;

    std::string error;
    std::unique_ptr<SceneWriter> writer;
    unsigned exportMs = 0;
    if (!options.output.empty()) {
        writer = makeSceneWriter(exportFormatOf(options.output));
        if (!writer->begin(options.output, error))
            return cannotWrite(error);
    }

    // A picture needs every building at once; without one, none is kept.
    const bool picture = !options.picture.path.empty();
    buildings.clear();

    RuleStatistics statistics;
    if (options.stats) {
        ruleStatistics = &statistics;
        beginGeneration(options.city ? CITY_GENERATION : BUILDING_GENERATION);
    }

    const LotPlan plan{options.city};
    unsigned long components = 0;
    unsigned deriveMs = 0;
    for (int k = 0; k < plan.count(); ++k) {
        const unsigned start = tickCount();
        Building building(derive(loadedGrammar, plan.axiom(k)));
        building.lot[0] = plan.i(k);
        building.lot[1] = plan.j(k);
        components += building.components.size();
        const unsigned derived = tickCount();
        deriveMs += derived - start;
        if (writer) {
            writer->addLot(building);
            exportMs += tickCount() - derived;
        }
        if (picture)
            buildings.push_back(std::move(building));
    }
    std::printf("Generated %lu components on %d %s in %u ms\n", components, plan.count(),
                plan.count() == 1 ? "lot" : "lots", deriveMs);
    ruleStatistics = nullptr;

    if (writer) {
        const unsigned start = tickCount();
        if (!writer->finish(error))
            return cannotWrite(error);
        exportMs += tickCount() - start;
        std::printf("Exported %lu components to %s\n", writer->components(), options.output.c_str());
        std::printf("Wrote %llu bytes in %u ms\n", writer->bytes(), exportMs);
        if (writer->notFinite() > 0)
            std::printf("%lu components are not finite numbers and were not exported\n",
                        writer->notFinite());
    }
    const int status = picture ? savePicture(options.picture) : 0;
    // After the summary lines, which belong together.
    if (options.stats && status == 0)
        printRuleStatistics(statistics);
    return status;
}

#include "app/generate.h"
#include "base/clock.h"

#include "engine/city.h"
#include "footprints/footprint_file.h"
#include "session/commands.h"
#include "engine/derivation.h"
#include "scene/digest.h"
#include "engine/engine_state.h"
#include "engine/lot_carry.h"
#include "session/progress.h"
#include "engine/random.h"
#include "scene/image_file.h"
#include "export/scene_writer.h"
#include "export/staged_files.h"
#include "export/tileset.h"
#include "engine/rule_statistics.h"
#include "session/grammar_file.h"
#include "session/picture.h"
#include "rules/decision_rules.h"
#include "rules/learning_file.h"
#include "rules/rule_conversion.h"
#include "rules/rule_learner.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int FAILED = 1;
constexpr int SKIPPED_LOTS = 3;  // done, but footprints of the --lots file were skipped

// What one run makes, lot after lot: one building on the start lot, or the
// lots of a city (or of one shard of it) in row-major order, or those of a
// footprint file in its order. Each lot is handed on as soon as it is made.
// For a tileset the lots come leaf after leaf (export/tileset.h), and a
// shard makes the lots of its leaves.
class LotRun {
public:
    // footprints: the open --lots file, or null.
    LotRun(const GenerateOptions& options, const FootprintFile* footprints)
        : options(options), footprints(footprints),
          lots{{options.gridWidth, options.gridHeight}, options.shard.index, options.shard.count},
          tiles(isTilesetPath(options.output))
    {
        plan.footprints = footprints != nullptr;
        plan.gridWidth = options.gridWidth;
        plan.gridHeight = options.gridHeight;
        plan.features = footprints ? footprints->features() : 0;
        plan.run = (options.seed.given ? "--seed " + std::to_string(options.seed.value) : std::string("no --seed")) +
                   (footprints ? " --lots " + options.lots
                               : " --grid " + std::to_string(options.gridWidth) + "x" +
                                     std::to_string(options.gridHeight)) +
                   (options.compress ? " --compress" : "") + " " + options.grammar;
    }

    // How the lots group into the leaves of a tileset.
    const TilePlan& tilePlan() const { return plan; }

    // At most: a footprint file's features that are no polygons or are
    // skipped make no lot.
    long count() const
    {
        if (tiles)
            return tileLots();
        if (footprints) {
            const long features = footprints->features();
            const long first = options.shard.index, step = options.shard.count;
            return features > first ? (features - first + step - 1) / step : 0;
        }
        return options.city ? lots.count() : 1;
    }

    // Footprints of the file that were skipped, with a line each on
    // standard error; -1 when the file no longer reads.
    long skipped = 0;

    // Calls made(building) for every lot in order.
    template <typename Made>
    void run(Made made)
    {
        if (!options.city) {
            Building building(derive(loadedGrammar, makeLot(0, 0, 0, learningEnabled)));
            made(building);
            return;
        }
        // The city seed is drawn as key 'c' draws it, so that the window
        // started with the same --seed shows this city on its first 'c'.
        const unsigned citySeed = drawCitySeed();
        if (!footprints && !tiles)
            return deriveLots(loadedGrammar, citySeed, defaultDerivationState(), lots, options.threads, made);
        // Each lot is given as the file is read, or as its leaf comes.
        LotStream stream(loadedGrammar, citySeed, defaultDerivationState(), options.threads, count(), made);
        if (!footprints) {
            for (long leaf = options.shard.index; leaf < plan.leaves(); leaf += options.shard.count)
                for (const auto& [i, j] : plan.gridLots(leaf))
                    stream.add(i, j);
            return stream.finish();
        }
        const auto wanted = [this](long number) { return shardHas(number); };
        skipped = footprints->read(
            wanted, [&stream](Footprint& footprint) { stream.add(footprint); },
            [](const std::string& line) { std::fprintf(stderr, "marrowick: %s\n", line.c_str()); });
        stream.finish();
    }

private:
    const GenerateOptions& options;
    const FootprintFile* footprints;
    LotSequence lots;
    bool tiles;     // lots come leaf by leaf
    TilePlan plan;  // valid with tiles

    // Whether the run makes the footprint numbered so.
    bool shardHas(long number) const
    {
        const long unit = tiles ? number / LEAF_RUN : number;
        return unit % options.shard.count == options.shard.index;
    }

    // The lots of the shard's leaves (of a footprint file: at most).
    long tileLots() const
    {
        long count = 0;
        if (footprints) {
            for (long number = 0; number < plan.features; ++number)
                count += shardHas(number);
            return count;
        }
        for (long leaf = options.shard.index; leaf < plan.leaves(); leaf += options.shard.count)
            count += static_cast<long>(plan.gridLots(leaf).size());
        return count;
    }
};

// One line on standard error: why the run stops.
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
    startEngine(options.seed.given ? std::optional<unsigned>(options.seed.value) : std::nullopt);
    if (!loadGrammar(options.grammar, false))
        return FAILED;
    // A shard starts where the lots before it would have left the variables
    // and the scope stack: with a grammar that reads them, it would make
    // other lots than the whole city does.
    if (options.shard.count > 1) {
        if (const LotCarry carry = lotCarry(loadedGrammar)) {
            std::fprintf(stderr, "marrowick: %s:%d:%d: --shard cannot split this city: %s, so lots depend on "
                                 "the lots made before them\n",
                         options.grammar.c_str(), carry.at.line, carry.at.column, carry.reason().c_str());
            return FAILED;
        }
    }
    if (!options.rules.empty()) {
        std::vector<DecisionRule> rules;
        std::string problem;
        if (!readRulesFile(options.rules, rules, problem))
            return cannotWrite(problem);
        decisionRules = std::move(rules);
        toggleDecisionRules(decisionRulesEnabled);
    }

    // Refused before any file is written.
    FootprintFile footprints;
    if (!options.lots.empty()) {
        std::string refusal;
        if (!footprints.open(options.lots, refusal))
            return cannotWrite(refusal);
    }

    std::string error;
    std::unique_ptr<SceneWriter> writer;
    unsigned exportMs = 0;
    LotRun lots(options, options.lots.empty() ? nullptr : &footprints);
    const bool tiles = isTilesetPath(options.output);
    if (!options.output.empty()) {
        writer = tiles ? makeTilesetWriter(lots.tilePlan(), {options.shard.index, options.shard.count}, options.threads,
                                           options.compress)
                       : makeSceneWriter(exportFormatOf(options.output), options.threads, options.compress);
        if (!options.lots.empty())
            writer->setOrigin({true, footprints.originLon(), footprints.originLat(), footprints.projection()});
        if (!writer->begin(options.output, error))
            return cannotWrite(error);
    }

    // A picture needs every building at once; without one, none is kept.
    const bool picture = !options.picture.path.empty();
    buildings.clear();
    // A tileset's coarse tiles draw each building as its masses.
    defaultDerivationState().keepMasses = tiles;

    RuleStatistics statistics;
    if (options.stats) {
        ruleStatistics = &statistics;
        beginGeneration(options.city ? CITY_GENERATION : BUILDING_GENERATION, true, lots.count());
    }

    ProgressLine progress(terminalStderr(), lots.count());
    unsigned long components = 0;
    long made = 0;
    unsigned deriveMs = 0;
    unsigned start = tickCount();
    lots.run([&](Building& building) {
        const unsigned derived = tickCount();
        deriveMs += derived - start;
        const std::size_t count = building.components.size();
        components += count;
        ++made;
        if (options.digests && building.footprint)
            std::printf("lot %d: %zu components, digest %s\n", building.lot[0], count,
                        digestText(componentDigest(building.components)).c_str());
        else if (options.digests)
            std::printf("lot %d %d: %zu components, digest %s\n", building.lot[0], building.lot[1], count,
                        digestText(componentDigest(building.components)).c_str());
        if (writer)
            writer->addLot(picture ? Building(building) : std::move(building));
        progress.lotDone(count);
        if (picture)
            buildings.push_back(std::move(building));
        start = tickCount();
        exportMs += start - derived;
    });
    progress.finish();
    std::printf("Generated %lu components on %ld %s in %u ms\n", components, made, made == 1 ? "lot" : "lots",
                deriveMs);
    ruleStatistics = nullptr;

    if (writer) {
        const unsigned finishing = tickCount();
        if (!writer->finish(error))
            return cannotWrite(error);
        exportMs += tickCount() - finishing;
        if (tiles && options.shard.count > 1)
            std::printf("Exported %lu components to the leaves of shard %ld/%ld of %s (when every shard is "
                        "done, marrowick tileset %s makes the rest)\n",
                        writer->components(), options.shard.index, options.shard.count, options.output.c_str(),
                        folderOf(options.output).empty() ? "." : folderOf(options.output).c_str());
        else
            std::printf("Exported %lu components to %s\n", writer->components(), options.output.c_str());
        std::printf("Wrote %llu bytes in %u ms\n", writer->bytes(), exportMs);
        if (writer->notFinite() > 0)
            std::printf("%lu components are not finite numbers and were not exported\n",
                        writer->notFinite());
    }
    int status = picture ? savePicture(options.picture) : 0;
    if (status == 0 && lots.skipped != 0)
        status = lots.skipped < 0 ? FAILED : SKIPPED_LOTS;
    // After the summary lines, which belong together.
    if (options.stats && status == 0)
        printRuleStatistics(statistics);
    return status;
}

// The places of the attributes the rules name, as the learning file's header
// gives them.
static void printPlaces(const std::vector<DecisionRule>& rules, const std::string& data)
{
    const LearningHeader header = readLearningHeader(data);
    for (int site : attributesNamed(rules))
        std::printf("%s\n", attributeLine(site, header.places, "no place given in " + data).c_str());
}

// The listing goes whole to its file, or not at all: written beside it first.
// The places of the attributes it names follow it, or the line that says
// where it went.
int runLearn(const LearnCommandOptions& options)
{
    LearnerRun run;
    LearningData data;
    std::string problem, listing;
    if (!readLearningData(options.data, data, problem) || !run.start(wekaJar(options.jar), options.data, problem))
        return cannotWrite(problem);
    run.wait();
    if (!run.result(listing, problem))
        return cannotWrite(problem);
    std::istringstream in(listing);
    std::string ruleText;
    if (convertListing(in, ruleText) != ConversionResult::Converted)
        return cannotWrite("the rule learner printed no rules: " + listing.substr(0, listing.find('\n')));
    std::vector<DecisionRule> rules;
    std::istringstream ruleIn(ruleText);
    readDecisionRules(ruleIn, rules);
    if (options.output.empty()) {
        std::fputs(listing.c_str(), stdout);
        printPlaces(rules, options.data);
        return 0;
    }
    StagedFiles files;
    std::FILE* file = files.open(options.output, problem);
    if (!file)
        return cannotWrite(problem);
    writeBytes(file, listing.data(), listing.size());
    if (!files.commit(problem))
        return cannotWrite(problem);
    std::printf("Learned %zu %s from %ld rows (%ld buildings) into %s\n", rules.size(),
                rules.size() == 1 ? "rule" : "rules", data.rows(), data.buildings, options.output.c_str());
    printPlaces(rules, options.data);
    return 0;
}

// The last step of a tileset written in shards.
int runTileset(const TilesetCommandOptions& options)
{
    const unsigned start = tickCount();
    unsigned long long bytes = 0;
    std::string error;
    if (!writeTilesetTree(options.folder, options.threads, bytes, error))
        return cannotWrite(error);
    std::printf("Wrote %llu bytes to %s%s in %u ms\n", bytes, options.folder.c_str(), TILESET_FILE,
                tickCount() - start);
    return 0;
}

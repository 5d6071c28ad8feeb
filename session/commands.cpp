/*
 * Commands that start and repeat generations from keys. Each generation first records its kind and
 * the current seed, clears the gallery and the view framing, and starts rule statistics when they
 * are kept. It then derives one building, a grid city, a city on a footprint file's outlines, or a
 * gallery, replacing the shared buildings list. regenerate reseeds with the recorded seed and runs
 * the same kind again. keyCommand maps keys to these commands and to view toggles, and passes any
 * key it does not name to a handler the application installed.
 */
#include "session/commands.h"
#include "base/clock.h"
#include "base/quoted_text.h"

#include "session/grammar_file.h"
#include "engine/city.h"
#include "engine/derivation.h"
#include "engine/engine_state.h"
#include "session/gallery.h"
#include "session/learning_export.h"
#include "engine/random.h"
#include "engine/rule_statistics.h"
#include "footprints/footprint_file.h"
#include "session/view_state.h"

#include <iostream>

// regenerate does nothing while kind is NO_GENERATION.
GenerationRecord lastGeneration;
int lotThreads = 1;
std::string cityLotsFile;
// One slot for every unsigned char value; a null slot means keyCommand ignores the key.
static KeyHandler installed[256] = {};

void installKeyHandler(char key, KeyHandler handler)
{
    // The cast keeps a negative char inside 0..255 instead of indexing below the array.
    installed[static_cast<unsigned char>(key)] = handler;
}

void beginGeneration(GenerationKind kind, bool onProcessor, long lots)
{
    // The seed is read before this generation draws anything, so seeding with it in regenerate
    // replays the same draws.
    lastGeneration = GenerationRecord{kind, currentSeed()};
    gallery.shown = false;
    gallery.liked.clear();
    gallery.boxes.clear();
    unframeView();
    if (ruleStatistics) {
        // The label names the size of the run; for example a city kind with lots = 16 gives "city
        // of 16 lots". A building ignores lots.
        ruleStatistics->start(loadedGrammar, grammarFileName,
                              kind == CITY_GENERATION      ? "city of " + std::to_string(lots) + " lots"
                              : kind == GALLERY_GENERATION ? "gallery of " + std::to_string(lots) + " buildings"
                                                           : "building");
        ruleStatistics->onProcessor = onProcessor;
    }
}

void regenerate()
{
    if (lastGeneration.kind == NO_GENERATION)
        return;
    // A city goes back through generateCity, so a loaded footprint file is read again rather than
    // a grid being made.
    seedRandom(lastGeneration.seed);
    if (lastGeneration.kind == CITY_GENERATION)
        generateCity();
    else if (lastGeneration.kind == GALLERY_GENERATION)
        generateGallery();
    else
        generateBuilding();
}

void generateBuilding()
{
    beginGeneration(BUILDING_GENERATION);
    const unsigned start = tickCount();
    const BuildingComponent axiom = makeLot(0, 0, 0, learningEnabled);
    buildings.clear();
    buildings.emplace_back(derive(loadedGrammar, axiom));
    const unsigned elapsed = tickCount() - start;
    std::cout << "Generated components: " << buildings[0].components.size() << " in " << elapsed
              << " ms\n";
}

// Buildings are i-major. Each lot draws from the city seed and (i, j) alone,
// and sees what the lots before it left in the scope variables and stack
// (engine/city.h).
unsigned long deriveCityLots(const CityGrid& grid, unsigned citySeed)
{
    // The callback moves each finished building onto the list and adds its component count to the
    // total it returns.
    buildings.reserve(grid.lots());
    unsigned long total = 0;
    deriveLots(loadedGrammar, citySeed, defaultDerivationState(), LotSequence{grid}, lotThreads,
               [&total](Building& building) {
                   total += building.components.size();
                   buildings.push_back(std::move(building));
               });
    return total;
}

namespace {

// The box of all buildings: min x, y, z, then max x, y, z.
WorldBox boundsOfAll()
{
    WorldBox all = {0, 0, 0, 0, 0, 0};
    for (size_t k = 0; k < buildings.size(); ++k) {
        const WorldBox box = worldBox(buildings[k]);
        for (int axis = 0; axis < 3; ++axis) {
            // The first building sets the box, so the zeros it starts with never pull the minimum
            // or maximum toward the origin; with no buildings the box stays all zero.
            all[axis] = k == 0 ? box[axis] : std::min(all[axis], box[axis]);
            all[axis + 3] = k == 0 ? box[axis + 3] : std::max(all[axis + 3], box[axis + 3]);
        }
    }
    return all;
}

// The city on the outlines of path, lot after lot in the file's order;
// each skipped outline gets its line. False after one line when the file is
// refused, with nothing changed.
bool generateFootprintCity(const std::string& path)
{
    FootprintFile file;
    std::string refusal;
    if (!file.open(path, refusal)) {
        std::cout << refusal << std::endl;
        return false;
    }
    // The file's feature count is passed as the lot count, so the statistics read "city of N lots"
    // with N the outlines in the file.
    beginGeneration(CITY_GENERATION, true, file.features());
    buildings.clear();
    std::cout << "Generating city on " << quotedText(path) << "...\n";
    const unsigned start = tickCount();
    unsigned long total = 0;
    LotStream stream(loadedGrammar, drawCitySeed(), defaultDerivationState(), lotThreads, file.features(),
                     [&total](Building& building) {
                         total += building.components.size();
                         buildings.push_back(std::move(building));
                     });
    file.read(
        0, 1, [&stream](Footprint& footprint) { stream.add(footprint); },
        [](const std::string& line) { std::cout << line << std::endl; });
    // The stream must be finished before the elapsed time is read and before buildings is read,
    // since lots may still be coming in from the lot threads.
    stream.finish();
    const unsigned elapsed = tickCount() - start;
    // With no buildings the view is left unframed rather than framed on the all-zero box.
    if (!buildings.empty())
        frameView(boundsOfAll().data());
    std::cout << "Generated " << total << " components on " << buildings.size() << " lots in " << elapsed
              << " ms\n";
    return true;
}

}  // namespace

void loadCityLots(const std::string& path)
{
    // The path is kept only when the file was accepted, so a refused file leaves the earlier
    // choice in place.
    if (generateFootprintCity(path))
        cityLotsFile = path;
}

void generateCity()
{
    // Once a footprint file is loaded, key 'c' builds on it again, opening the file anew, instead
    // of on the square grid.
    if (!cityLotsFile.empty()) {
        generateFootprintCity(cityLotsFile);
        return;
    }
    beginGeneration(CITY_GENERATION);
    buildings.clear();
    std::cout << "Generating city...\n";
    const unsigned start = tickCount();
    const unsigned long total = deriveCityLots(CityGrid{cityGridSize, cityGridSize}, drawCitySeed());
    const unsigned elapsed = tickCount() - start;
    std::cout << "Generated " << total << " components in " << elapsed << "\n";
}

// The lots are made as key 'c' makes them: the first command's gallery is
// the city of `generate --grid WxH` with the same seed.
void generateGallery()
{
    // The lot count is multiplied as long, so the product is not computed in int.
    beginGeneration(GALLERY_GENERATION, true, static_cast<long>(gallery.width) * gallery.height);
    buildings.clear();
    std::cout << "Generating gallery...\n";
    const unsigned start = tickCount();
    const unsigned long total = deriveCityLots(CityGrid{gallery.width, gallery.height}, drawCitySeed());
    const unsigned elapsed = tickCount() - start;
    gallery.boxes.clear();
    for (const Building& building : buildings)
        gallery.boxes.push_back(worldBox(building));
    const WorldBox all = boundsOfAll();
    gallery.shown = true;
    // One zero per building; clicks mark the ones liked for Label Gallery.
    gallery.liked.assign(buildings.size(), 0);
    frameView(all.data());
    std::cout << "Generated a gallery of " << buildings.size() << " buildings, " << total << " components, in "
              << elapsed << " ms: click the ones you like, then Label Gallery\n";
}

// Key '8' times 50 runs of key ' ', key '9' 50 runs of key 's'; each run's
// time includes its own console output.
void benchmarkKey(char key)
{
    constexpr int RUNS = 50;
    // Key '9' repeats key 's', which is handled by an installed handler; every other key repeats a
    // single building.
    const char runKey = key == '9' ? 's' : ' ';
    unsigned long componentSum = 0;
    unsigned timeSum = 0;
    for (int run = 0; run < RUNS; ++run) {
        const unsigned start = tickCount();
        keyCommand(runKey, 0, 0);
        timeSum += tickCount() - start;
        // Only the first building's components are counted. For example, 50 runs totalling 1250 ms
        // print an average time of 25.
        if (!buildings.empty())
            componentSum += buildings[0].components.size();
    }
    std::cout << "Average components: " << static_cast<float>(componentSum / 50.0) << "\n";
    std::cout << "Average times: " << static_cast<float>(timeSum / 50.0) << "\n";
}

// The two int arguments are not used.
void keyCommand(char key, int, int)
{
    switch (key) {
    case ' ': generateBuilding(); break;
    case '1': texturesOn = !texturesOn; break;
    case '2': lightsOn = !lightsOn; break;
    case 'c': generateCity(); break;
    case 'r': resetView(); break;
    case 'z': zoomMode = true; break;
    case 'l': linesOn = !linesOn; break;
    case 'q': loadGrammar(grammarFileName); break;
    case 'n': startLearningFile(); break;
    case '+': labelBuilding('+'); break;
    case '-': labelBuilding('-'); break;
    case 'a': generateGallery(); break;
    case 'b': labelGallery(); break;
    case '8': benchmarkKey(key); break;
    default:
        // '5', 's', 'g' and '9' (graphics card) are installed by the application.
        if (KeyHandler handler = installed[static_cast<unsigned char>(key)])
            handler();
        break;
    }
}

// How fast a taste is learned: the share of new buildings that keep to a
// taste after labelling 1 to 4 galleries of 3 by 3, beside the same number
// of buildings labelled one at a time (space, then '+' or '-'), over ten
// seeds. It runs the window's own commands (gallery, clicks, Label Gallery,
// Learn Rules with the real rule learner) without the window.
//
//   build/marrowick_learning_rates [--runs N] [--weka JAR] [GRAMMAR]
//
// The taste is the one of docs/learning.md: narrow and low, both the width
// (the first draw) and the height (the second) at most 15, on
// tests/fixtures/narrow_low.grammar unless another grammar is given. New
// buildings are the 200 lots of a 20 by 10 city with the rules on, as
// `generate --grid 20x10 --rules temp.txt` makes them. Run it in a scratch
// folder that holds textures/: it writes out.arff and temp.txt there.
#include "engine/city.h"
#include "session/commands.h"
#include "engine/engine_state.h"
#include "session/gallery.h"
#include "session/learning_export.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "session/grammar_file.h"
#include "rules/decision_rules.h"
#include "rules/rule_learner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr float MOST = 15;     // width and height of a building to the taste
constexpr int NEW_BUILDINGS_WIDE = 20, NEW_BUILDINGS_DEEP = 10;
constexpr int MAX_GALLERIES = 4;

bool toTaste(const Building& building)
{
    const WorldBox box = worldBox(building);
    return box[3] - box[0] <= MOST && box[4] - box[1] <= MOST;
}

// Everything the commands print is kept out of the figures.
class Quiet {
public:
    Quiet() : saved(std::cout.rdbuf(sink.rdbuf())) {}
    ~Quiet() { std::cout.rdbuf(saved); }
    std::string text() const { return sink.str(); }

private:
    std::ostringstream sink;
    std::streambuf* saved;
};

// The rules learned from out.arff switched on; false when learning failed.
bool learn(const std::string& jar)
{
    decisionRulesEnabled = false;
    decisionRules.clear();
    LearnerRun run;
    if (!beginLearning(run, jar, LEARNING_FILE))
        return false;
    run.wait();
    return endLearning(run, decisionRulesEnabled);
}

// Share of the new buildings that keep to the taste with the rules on, and
// whether any draw ran into the redraw limit.
double keptShare(unsigned seed, bool& limitHit)
{
    Quiet quiet;
    seedRandom(seed);
    const CityGrid grid{NEW_BUILDINGS_WIDE, NEW_BUILDINGS_DEEP};
    CityDerivation city(loadedGrammar, drawCitySeed());
    int kept = 0;
    for (long k = 0; k < grid.lots(); ++k)
        kept += toTaste(city.lot(grid.i(k), grid.j(k), k));
    limitHit = limitHit || quiet.text().find("rejected every redraw") != std::string::npos;
    return static_cast<double>(kept) / grid.lots();
}

// Labels by the taste: `galleries` galleries liked by it, or, after key 'n',
// as many single buildings labelled '+' or '-'.
void labelGalleries(int galleries)
{
    for (int g = 0; g < galleries; ++g) {
        generateGallery();
        for (size_t k = 0; k < buildings.size(); ++k)
            if (toTaste(buildings[k]))
                toggleLiked(static_cast<long>(k));
        labelGallery();
    }
}

void labelSingly(int count)
{
    startLearningFile();  // key 'n'
    for (int k = 0; k < count; ++k) {
        generateBuilding();
        labelBuilding(toTaste(buildings[0]) ? '+' : '-');
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 10;
    std::string jar = wekaJar(), grammar = "tests/fixtures/narrow_low.grammar";
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--runs") == 0 && k + 1 < argc)
            runs = std::atoi(argv[++k]);
        else if (std::strcmp(argv[k], "--weka") == 0 && k + 1 < argc)
            jar = argv[++k];
        else if (argv[k][0] == '-') {
            std::fprintf(stderr, "usage: %s [--runs N] [--weka JAR] [GRAMMAR]\n", argv[0]);
            return 2;
        } else
            grammar = argv[k];
    }
    {
        Quiet quiet;
        if (!loadGrammar(grammar, false)) {
            std::fprintf(stderr, "cannot load %s\n", grammar.c_str());
            return 1;
        }
    }
    std::printf("Share of %d new buildings to the taste (width and height at most %g), %d runs:\n",
                NEW_BUILDINGS_WIDE * NEW_BUILDINGS_DEEP, MOST, runs);
    std::printf("%-10s %-8s %-24s %-24s\n", "galleries", "labels", "gallery: mean (min-max)",
                "one at a time: mean (min-max)");
    double before = 0;
    for (int galleries = 1; galleries <= MAX_GALLERIES; ++galleries) {
        double sum[2] = {0, 0}, low[2] = {1, 1}, high[2] = {0, 0};
        int failed[2] = {0, 0};
        bool limitHit = false;
        for (int run = 0; run < runs; ++run)
            for (int flow = 0; flow < 2; ++flow) {
                std::remove(LEARNING_FILE);
                bool learned;
                {
                    Quiet quiet;
                    decisionRulesEnabled = false;
                    seedRandom(1000 + run);
                    if (flow == 0)
                        labelGalleries(galleries);
                    else
                        labelSingly(9 * galleries);
                    learned = learn(jar);
                }
                if (!learned)
                    ++failed[flow];  // no rules: generation is not steered
                const double share = keptShare(5000 + run, limitHit);
                sum[flow] += share;
                low[flow] = std::min(low[flow], share);
                high[flow] = std::max(high[flow], share);
                if (galleries == 1 && flow == 0) {
                    decisionRulesEnabled = false;
                    bool ignored = false;
                    before += keptShare(5000 + run, ignored) / runs;
                }
            }
        char cell[2][64];
        for (int flow = 0; flow < 2; ++flow)
            std::snprintf(cell[flow], sizeof cell[flow], "%3.0f %% (%.0f-%.0f)%s", 100 * sum[flow] / runs,
                          100 * low[flow], 100 * high[flow], failed[flow] ? " *" : "");
        std::printf("%-10d %-8d %-24s %-24s%s\n", galleries, 9 * galleries, cell[0], cell[1],
                    limitHit ? "  (redraw limit hit)" : "");
    }
    std::printf("Without rules: %.0f %%. * some runs learned nothing (one class only).\n", 100 * before);
    return 0;
}

#include "app/generate.h"

#include "engine/commands.h"
#include "engine/derivation.h"
#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "grammar/loader.h"

#include <cstdio>
#include <ctime>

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

}  // namespace

int runGenerate(const GenerateOptions& options)
{
    seedRandom(options.seed.given ? options.seed.value : static_cast<unsigned>(std::time(nullptr)));
    fillOperationTable();
    if (!loadGrammar(options.grammar, false))
        return FAILED;

    const unsigned start = tickCount();
    const LotPlan plan{options.city};
    unsigned long components = 0;
    for (int k = 0; k < plan.count(); ++k) {
        Building building(derive(loadedGrammar, plan.axiom(k)));
        building.lot[0] = plan.i(k);
        building.lot[1] = plan.j(k);
        components += building.components.size();
    }
    std::printf("Generated %lu components on %d %s in %u ms\n", components, plan.count(),
                plan.count() == 1 ? "lot" : "lots", tickCount() - start);
    return 0;
}

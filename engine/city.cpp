#include "engine/city.h"

#include "engine/derivation.h"
#include "engine/lot_carry.h"
#include "engine/random.h"
#include "engine/rule_statistics.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

BuildingComponent cityLot(int i, int j, bool withSlots)
{
    return makeLot((i - 2) * LOT_SPACING, 0, (j - 2) * LOT_SPACING, withSlots);
}

// Three draws of 15 bits cover the 32 bits of a seed.
unsigned drawCitySeed()
{
    const uint32_t high = static_cast<uint32_t>(nextRandom());
    const uint32_t middle = static_cast<uint32_t>(nextRandom());
    const uint32_t low = static_cast<uint32_t>(nextRandom());
    return (high << 30) ^ (middle << 15) ^ low;
}

// The finaliser of SplitMix64: a bijection on 64 bits in which every input
// bit reaches every output bit.
static uint64_t mix64(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

// (i, j) packed into 64 bits is one-to-one, and so is mix64: two lots of one
// city differ before the final fold to 32 bits.
unsigned lotSeed(unsigned citySeed, int i, int j)
{
    const uint64_t city = mix64(citySeed + 0x9e3779b97f4a7c15ull);
    const uint64_t lot = (static_cast<uint64_t>(static_cast<uint32_t>(i)) << 32) | static_cast<uint32_t>(j);
    const uint64_t h = mix64(city ^ lot);
    return static_cast<unsigned>(h >> 32) ^ static_cast<unsigned>(h);
}

CityDerivation::CityDerivation(const Grammar& grammar, unsigned citySeed, DerivationState& state)
    : state(state), derivation(grammar, state), citySeed(citySeed), savedGenerator(state.random.current())
{
}

CityDerivation::CityDerivation(const Grammar& grammar, unsigned citySeed)
    : CityDerivation(grammar, citySeed, defaultDerivationState())
{
}

CityDerivation::~CityDerivation()
{
    state.random.seed(savedGenerator);
}

Building CityDerivation::lot(int i, int j)
{
    state.random.seed(lotSeed(citySeed, i, j));
    Building building(derivation.run(cityLot(i, j, state.learningEnabled)));
    building.lot[0] = i;
    building.lot[1] = j;
    return building;
}

namespace {

// Lots may be derived apart, with the same result, when the grammar carries
// nothing from lot to lot and leaves no scope saved, and the state holds no
// count of a derivation left unfinished, which the first lot would report.
bool derivableApart(const Grammar& grammar, const DerivationState& state)
{
    return !lotCarry(grammar) && !leavesScopesSaved(grammar) && state.drawNesting == 0 &&
           state.redrawLimitHits == 0 && state.searchLimitHits == 0 && state.faults.emptyPops == 0 &&
           state.faults.droppedPushes == 0;
}

// A thread's own state, made like the caller's on the caller's thread.
struct LotWorker {
    DerivationState state;
    std::ostringstream notes;
    std::unique_ptr<RuleStatistics> statistics;
    std::unique_ptr<Derivation> derivation;

    LotWorker(const Grammar& grammar, const DerivationState& like)
    {
        state.variables = like.variables;
        state.scopeStack = like.scopeStack;
        state.learningEnabled = like.learningEnabled;
        state.decisionRulesEnabled = like.decisionRulesEnabled;
        state.decisionRules = like.decisionRules;
        state.limits = like.limits;
        state.notes = &notes;
        if (like.statistics) {
            statistics = std::make_unique<RuleStatistics>(like.statistics->emptyCopy());
            state.statistics = statistics.get();
        }
        derivation = std::make_unique<Derivation>(grammar, state);
    }
};

struct LotResult {
    bool done = false;
    Building building{std::vector<BuildingComponent>()};
    std::string notes;
    ScopeTable variables;  // what the lot read or wrote
};

}  // namespace

void deriveLots(const Grammar& grammar, unsigned citySeed, DerivationState& state, const LotSequence& lots,
                int threads, const std::function<void(Building&)>& made)
{
    const long count = lots.count();
    const CityGrid& grid = lots.grid;
    if (threads < 2 || count < 2 || !derivableApart(grammar, state)) {
        CityDerivation city(grammar, citySeed, state);
        for (long k = 0; k < count; ++k) {
            Building building = city.lot(grid.i(lots.index(k)), grid.j(lots.index(k)));
            made(building);
        }
        return;
    }

    const int workerCount = static_cast<int>(std::min<long>(threads, count));
    std::vector<std::unique_ptr<LotWorker>> workers;
    for (int w = 0; w < workerCount; ++w)
        workers.push_back(std::make_unique<LotWorker>(grammar, state));
    state.splitPlaceInScope = workers[0]->state.splitPlaceInScope;

    // Lot k waits in ring[k % window] until it is handed on; no thread runs
    // further ahead, so a city of any size holds a few lots at a time.
    const long window = 4L * workerCount;
    std::vector<LotResult> ring(static_cast<std::size_t>(window));
    std::mutex mutex;
    std::condition_variable changed;
    long next = 0, handed = 0;

    auto work = [&](LotWorker& worker) {
        for (;;) {
            long k;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return next >= count || next < handed + window; });
                if (next >= count)
                    return;
                k = next++;
            }
            const int i = grid.i(lots.index(k)), j = grid.j(lots.index(k));
            DerivationState& own = worker.state;
            own.variables.untouch();
            own.random.seed(lotSeed(citySeed, i, j));
            LotResult result;
            result.building = Building(worker.derivation->run(cityLot(i, j, own.learningEnabled)));
            result.building.lot[0] = i;
            result.building.lot[1] = j;
            own.variables.copyTouched(result.variables);
            result.notes = worker.notes.str();
            worker.notes.str(std::string());
            result.done = true;
            {
                std::lock_guard<std::mutex> lock(mutex);
                ring[k % window] = std::move(result);
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (const std::unique_ptr<LotWorker>& worker : workers)
        pool.emplace_back(work, std::ref(*worker));

    std::ostream& notes = state.notes ? *state.notes : std::cout;
    for (long k = 0; k < count; ++k) {
        LotResult result;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return ring[k % window].done; });
            result = std::move(ring[k % window]);
            ring[k % window].done = false;
            ++handed;
        }
        changed.notify_all();
        result.variables.copyTouched(state.variables);
        notes << result.notes;
        made(result.building);
    }
    for (std::thread& thread : pool)
        thread.join();
    if (state.statistics)
        for (const std::unique_ptr<LotWorker>& worker : workers)
            state.statistics->add(*worker->statistics);
    state.currentComponent = nullptr;
    state.rewrites = 0;
}

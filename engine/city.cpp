#include "engine/city.h"

#include "base/task_pool.h"
#include "engine/derivation.h"
#include "engine/lot_carry.h"
#include "engine/random.h"
#include "engine/rule_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

BuildingComponent cityLot(int i, int j, bool withSlots)
{
    return makeLot((i - 2) * LOT_SPACING, 0, (j - 2) * LOT_SPACING, withSlots);
}

BuildingComponent footprintLot(const Footprint& footprint, bool withSlots)
{
    const FootprintBox box = footprintBox(footprint);
    // A component's point p lies at Ry (position + p): the position is the
    // corner turned back by the angle.
    const double a = box.angle * (M_PI / 180), c = std::cos(a), s = std::sin(a);
    BuildingComponent lot = makeLot(static_cast<float>(c * box.corner[0] - s * box.corner[1]), 0,
                                    static_cast<float>(s * box.corner[0] + c * box.corner[1]), withSlots);
    lot.size[0] = static_cast<float>(box.length);
    lot.size[2] = static_cast<float>(box.depth);
    lot.rotation[1] = static_cast<float>(box.angle);
    return lot;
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

Building CityDerivation::lot(const Footprint& footprint)
{
    const int number = static_cast<int>(footprint.number);
    state.random.seed(lotSeed(citySeed, number, 0));
    Building building(derivation.run(footprintLot(footprint, state.learningEnabled)));
    building.lot[0] = number;
    building.lot[1] = 0;
    building.footprint = std::make_shared<const Footprint>(footprint);
    return building;
}

namespace {

// Lots may be derived apart, with the same result, when the grammar carries
// nothing from lot to lot and leaves no scope saved, and the state holds no
// count of a derivation left unfinished, which the first lot would report.
bool derivableApart(const Grammar& grammar, const DerivationState& state)
{
    return !lotCarry(grammar) && state.drawNesting == 0 &&
           state.redrawLimitHits == 0 && state.searchLimitHits == 0 && state.faults.emptyPops == 0 &&
           state.faults.droppedPushes == 0 && state.faults.overfullSplits == 0 && state.faults.roofAngles == 0;
}

// What a lot's state takes over from the caller's; the rule statistics it
// counts in are its own, empty, kept in statistics.
void makeLike(DerivationState& state, const DerivationState& like, std::unique_ptr<RuleStatistics>& statistics)
{
    state.variables = like.variables;
    state.scopeStack = like.scopeStack;
    state.learningEnabled = like.learningEnabled;
    state.decisionRulesEnabled = like.decisionRulesEnabled;
    state.decisionRules = like.decisionRules;
    state.limits = like.limits;
    if (like.statistics) {
        statistics = std::make_unique<RuleStatistics>(like.statistics->emptyCopy());
        state.statistics = statistics.get();
    }
}

// The state a lot is derived in.
struct LotWorker {
    DerivationState state;
    std::ostringstream notes;
    std::unique_ptr<RuleStatistics> statistics;
    std::unique_ptr<Derivation> derivation;

    LotWorker(const Grammar& grammar, const DerivationState& like)
    {
        makeLike(state, like, statistics);
        state.notes = &notes;
        derivation = std::make_unique<Derivation>(grammar, state);
    }
};

// The states of one city's lots: a lot's task takes one no other task is
// using, made when none is free. A task may run on any thread, the caller's
// too while it waits, so their number is not known beforehand.
class LotWorkers {
public:
    // Like what the caller's state holds now, which later workers cannot
    // read; the count workers threads may use at once are made here.
    LotWorkers(const Grammar& grammar, const DerivationState& caller, int count) : grammar(grammar)
    {
        makeLike(like, caller, likeStatistics);
        for (int w = 0; w < count; ++w)
            free.push_back(made().get());
    }

    const DerivationState& first() const { return all.front()->state; }

    LotWorker& take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (free.empty())
            return *made();
        LotWorker* worker = free.back();
        free.pop_back();
        return *worker;
    }

    void giveBack(LotWorker& worker)
    {
        std::lock_guard<std::mutex> lock(mutex);
        free.push_back(&worker);
    }

    // Once no task runs.
    void addStatisticsTo(RuleStatistics& statistics) const
    {
        for (const std::unique_ptr<LotWorker>& worker : all)
            statistics.add(*worker->statistics);
    }

private:
    const std::unique_ptr<LotWorker>& made()
    {
        all.push_back(std::make_unique<LotWorker>(grammar, like));
        return all.back();
    }

    const Grammar& grammar;
    DerivationState like;
    std::unique_ptr<RuleStatistics> likeStatistics;
    std::mutex mutex;                              // guards all and free
    std::vector<std::unique_ptr<LotWorker>> all;
    std::vector<LotWorker*> free;
};

struct LotResult {
    Building building{std::vector<BuildingComponent>()};
    std::string notes;
    ScopeTable variables;  // what the lot read or wrote
};

LotResult deriveLot(LotWorkers& workers, unsigned citySeed, int i, int j)
{
    LotWorker& worker = workers.take();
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
    workers.giveBack(worker);
    return result;
}

// Lots given and not yet handed on, oldest first. If made throws, those
// still running end before what they use goes.
struct LotsInFlight : std::deque<std::future<LotResult>> {
    ~LotsInFlight()
    {
        for (std::future<LotResult>& lot : *this)
            if (lot.valid())
                lot.wait();
    }
};

}  // namespace

void deriveLots(const Grammar& grammar, unsigned citySeed, DerivationState& state, const LotSequence& lots,
                int threads, const std::function<void(Building&)>& made)
{
    const long count = lots.count();
    const CityGrid& grid = lots.grid;
    auto oneAfterAnother = [&] {
        CityDerivation city(grammar, citySeed, state);
        for (long k = 0; k < count; ++k) {
            Building building = city.lot(grid.i(lots.index(k)), grid.j(lots.index(k)));
            made(building);
        }
    };
    if (threads < 2 || count < 2 || !derivableApart(grammar, state))
        return oneAfterAnother();
    TaskPool pool(threads);
    if (!pool.helped())
        return oneAfterAnother();

    LotWorkers workers(grammar, state, static_cast<int>(std::min<long>(pool.threads() + 1, count)));
    state.splitPlaceInScope = workers.first().splitPlaceInScope;

    // At most a few lots a thread are given ahead of the one handed on, so
    // a city of any size holds a few lots at a time.
    const long window = 4L * pool.threads();
    LotsInFlight inFlight;
    long given = 0;
    auto give = [&] {
        const int i = grid.i(lots.index(given)), j = grid.j(lots.index(given));
        inFlight.push_back(pool.submit([&workers, citySeed, i, j] { return deriveLot(workers, citySeed, i, j); }));
        ++given;
    };
    while (given < count && given < window)
        give();

    std::ostream& notes = state.notes ? *state.notes : std::cout;
    for (long k = 0; k < count; ++k) {
        LotResult result = pool.take(inFlight.front());
        inFlight.pop_front();
        if (given < count)
            give();
        result.variables.copyTouched(state.variables);
        notes << result.notes;
        made(result.building);
    }
    if (state.statistics)
        workers.addStatisticsTo(*state.statistics);
    state.currentComponent = nullptr;
    state.rewrites = 0;
}

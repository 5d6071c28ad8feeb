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
    lot.outline = std::make_shared<const ShapeOutline>(footprintInBox(footprint, box));
    return lot;
}

LotFacts gridLotFacts(long index)
{
    LotFacts facts;
    facts.index = static_cast<float>(index);
    return facts;
}

LotFacts footprintLotFacts(const Footprint& footprint, const BuildingComponent& lot)
{
    LotFacts facts;
    facts.height = static_cast<float>(footprint.height);
    facts.levels = static_cast<float>(footprint.levels);
    facts.minHeight = static_cast<float>(footprint.minHeight);
    facts.area = static_cast<float>(lot.outline ? lot.outline->area : 0.0);
    facts.index = static_cast<float>(footprint.number);
    return facts;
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
    : state(state), derivation(grammar, state), citySeed(citySeed), savedGenerator(state.random.current()),
      savedFacts(state.lot)
{
}

CityDerivation::CityDerivation(const Grammar& grammar, unsigned citySeed)
    : CityDerivation(grammar, citySeed, defaultDerivationState())
{
}

CityDerivation::~CityDerivation()
{
    state.random.seed(savedGenerator);
    state.lot = savedFacts;
}

// The masses the state kept while deriving a lot, the state's list left empty.
static std::vector<BuildingComponent> takeMasses(DerivationState& state)
{
    std::vector<BuildingComponent> masses;
    masses.swap(state.masses);
    return masses;
}

Building CityDerivation::lot(int i, int j, long index)
{
    state.random.seed(lotSeed(citySeed, i, j));
    state.noiseSeed = citySeed;
    state.lot = gridLotFacts(index);
    Building building(derivation.run(cityLot(i, j, state.learningEnabled)));
    building.lot[0] = i;
    building.lot[1] = j;
    building.masses = takeMasses(state);
    return building;
}

Building CityDerivation::lot(const Footprint& footprint)
{
    const int number = static_cast<int>(footprint.number);
    state.random.seed(lotSeed(citySeed, number, 0));
    state.noiseSeed = citySeed;
    const BuildingComponent axiom = footprintLot(footprint, state.learningEnabled);
    state.lot = footprintLotFacts(footprint, axiom);
    Building building(derivation.run(axiom));
    building.lot[0] = number;
    building.lot[1] = 0;
    building.footprint = std::make_shared<const Footprint>(footprint);
    building.masses = takeMasses(state);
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
           state.faults.droppedPushes == 0 && state.faults.overfullSplits == 0 && state.faults.roofAngles == 0 &&
           state.faults.flatRoofs == 0;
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
    state.keepMasses = like.keepMasses;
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

// A lot to derive: a grid lot (i, j), or a footprint's, seeded as (number, 0).
struct LotStart {
    int i, j;
    long index;                                  // a grid lot's row-major index
    std::shared_ptr<const Footprint> footprint;  // null for a grid lot
};

LotResult deriveLot(LotWorkers& workers, unsigned citySeed, const LotStart& start)
{
    LotWorker& worker = workers.take();
    DerivationState& own = worker.state;
    own.variables.untouch();
    own.random.seed(lotSeed(citySeed, start.i, start.j));
    own.noiseSeed = citySeed;
    LotResult result;
    const BuildingComponent axiom = start.footprint ? footprintLot(*start.footprint, own.learningEnabled)
                                                    : cityLot(start.i, start.j, own.learningEnabled);
    own.lot = start.footprint ? footprintLotFacts(*start.footprint, axiom) : gridLotFacts(start.index);
    result.building = Building(worker.derivation->run(axiom));
    result.building.lot[0] = start.i;
    result.building.lot[1] = start.j;
    result.building.footprint = start.footprint;
    result.building.masses = takeMasses(own);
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

// The lots derived apart: the helper threads, the states the lots take,
// and the lots given and not yet handed on.
struct LotStream::Apart {
    std::unique_ptr<TaskPool> pool;
    LotWorkers workers;
    LotsInFlight inFlight;
    std::size_t window;  // lots in flight at most: a few a thread, so a city of any size holds a few

    Apart(std::unique_ptr<TaskPool> threads, const Grammar& grammar, const DerivationState& state, long expected)
        : pool(std::move(threads)),
          workers(grammar, state, static_cast<int>(std::min<long>(pool->threads() + 1, expected))),
          window(4 * static_cast<std::size_t>(pool->threads()))
    {
    }
};

LotStream::LotStream(const Grammar& grammar, unsigned citySeed, DerivationState& state, int threads, long expected,
                     std::function<void(Building&)> made)
    : state(state), citySeed(citySeed), made(std::move(made))
{
    if (threads >= 2 && expected >= 2 && derivableApart(grammar, state)) {
        auto pool = std::make_unique<TaskPool>(threads);
        if (pool->helped()) {
            apart = std::make_unique<Apart>(std::move(pool), grammar, state, expected);
            state.splitPlaceInScope = apart->workers.first().splitPlaceInScope;
        }
    }
    if (!apart)
        city = std::make_unique<CityDerivation>(grammar, citySeed, state);
}

LotStream::~LotStream() = default;

void LotStream::add(int i, int j, long index)
{
    if (!apart) {
        Building building = city->lot(i, j, index);
        return made(building);
    }
    give(i, j, index, nullptr);
}

void LotStream::add(const Footprint& footprint)
{
    if (!apart) {
        Building building = city->lot(footprint);
        return made(building);
    }
    give(static_cast<int>(footprint.number), 0, 0, std::make_shared<const Footprint>(footprint));
}

void LotStream::give(int i, int j, long index, std::shared_ptr<const Footprint> footprint)
{
    if (apart->inFlight.size() >= apart->window)
        handOnFirst();
    LotWorkers& workers = apart->workers;
    const unsigned seed = citySeed;
    apart->inFlight.push_back(apart->pool->submit([&workers, seed, start = LotStart{i, j, index, std::move(footprint)}] {
        return deriveLot(workers, seed, start);
    }));
}

void LotStream::handOnFirst()
{
    LotResult result = apart->pool->take(apart->inFlight.front());
    apart->inFlight.pop_front();
    result.variables.copyTouched(state.variables);
    (state.notes ? *state.notes : std::cout) << result.notes;
    made(result.building);
}

void LotStream::finish()
{
    if (!apart) {
        city.reset();
        return;
    }
    while (!apart->inFlight.empty())
        handOnFirst();
    if (state.statistics)
        apart->workers.addStatisticsTo(*state.statistics);
    state.currentComponent = nullptr;
    state.rewrites = 0;
    apart.reset();
}

void deriveLots(const Grammar& grammar, unsigned citySeed, DerivationState& state, const LotSequence& lots,
                int threads, const std::function<void(Building&)>& made)
{
    LotStream stream(grammar, citySeed, state, threads, lots.count(), made);
    for (long k = 0; k < lots.count(); ++k)
        stream.add(lots.grid.i(lots.index(k)), lots.grid.j(lots.index(k)), lots.index(k));
    stream.finish();
}

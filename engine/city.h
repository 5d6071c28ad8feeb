// Cities whose lots reproduce on their own: the random draws of lot (i, j)
// depend only on the city's seed and (i, j), so any lot, or any part of a
// city, can be made again without making the lots before it, in this
// process or on another machine, unless the grammar passes values from lot
// to lot (engine/lot_carry.h).
//
// Lots lie on a 35-unit spacing with lot (0, 0) at (-70, 0, -70); lot (i, j)
// has row-major index i * height + j, i along x and j along z.
#pragma once

#include "scene/component.h"
#include "engine/derivation.h"
#include "engine/engine_state.h"
#include "footprints/footprint.h"
#include "grammar/model.h"

#include <functional>
#include <memory>

constexpr float LOT_SPACING = 35.0f;  // between neighbouring lot origins

// The axiom of lot (i, j): ((i - 2) * 35, 0, (j - 2) * 35), size (20, 0, 20),
// with learning slots when withSlots.
BuildingComponent cityLot(int i, int j, bool withSlots);

// The axiom of a footprint's lot: the box of its oriented bounding rectangle
// (footprintBox), x along its longest edge, size (length, 0, depth), placed
// and turned about y in the program's frame, so that any grammar runs on it
// as on a grid lot.
// It carries the footprint's polygons in its frame (ShapeOutline).
BuildingComponent footprintLot(const Footprint& footprint, bool withSlots);

// What a lot says about itself (Lot.height ... Lot.index): a grid lot's
// index; a footprint's tags, area and number, for its lot made above.
LotFacts gridLotFacts(long index);
LotFacts footprintLotFacts(const Footprint& footprint, const BuildingComponent& lot);

struct CityGrid {
    int width;   // lots along x (index i)
    int height;  // lots along z (index j)

    long lots() const { return static_cast<long>(width) * height; }
    int i(long index) const { return static_cast<int>(index / height); }
    int j(long index) const { return static_cast<int>(index % height); }
};

// A city seed taken from the process's generator: each call gives another.
unsigned drawCitySeed();

// The generator's seed for lot (i, j) of the city: a mix of the three with a
// 64-bit integer hash, so that neighbouring lots and neighbouring city seeds
// get unrelated streams.
unsigned lotSeed(unsigned citySeed, int i, int j);

// Derives lots of one city with one state (without one, the default state).
// Every lot starts from the state's generator seeded with lotSeed; the scope
// variables and the scope stack are shared, so what one lot assigns or
// leaves on the stack is there for the lots made after it. The generator is
// given back as it was when the city began.
class CityDerivation {
public:
    CityDerivation(const Grammar& grammar, unsigned citySeed, DerivationState& state);
    CityDerivation(const Grammar& grammar, unsigned citySeed);
    ~CityDerivation();
    CityDerivation(const CityDerivation&) = delete;
    CityDerivation& operator=(const CityDerivation&) = delete;

    // The building of lot (i, j), its lot indices set; index is its
    // row-major index in the city's grid, which Lot.index reads.
    Building lot(int i, int j, long index = 0);

    // The building of a footprint's lot: seeded as grid lot (number, 0) is,
    // since that pair is one-to-one with the number, its lot indices
    // (number, 0), the footprint kept in Building::footprint.
    Building lot(const Footprint& footprint);

private:
    DerivationState& state;
    Derivation derivation;
    unsigned citySeed;
    unsigned savedGenerator;
    LotFacts savedFacts;  // the state's, given back as the generator is
};

// The lots of a city that one run makes: those whose row-major index is
// first, first + step, ... below grid.lots() (the shard K/N: first K, step N).
struct LotSequence {
    CityGrid grid;
    long first = 0;
    long step = 1;

    long count() const { return grid.lots() > first ? (grid.lots() - first + step - 1) / step : 0; }
    long index(long k) const { return first + k * step; }
};

// Derives lots given one at a time and hands each to made in the order
// given, on the calling thread, as deriveLots does (below): on threads
// helper threads when the grammar allows and more than one lot is
// expected, a few lots a thread ahead of made at most, else one after
// another as a CityDerivation makes them. finish hands on the lots still
// in flight; without it they are dropped.
class LotStream {
public:
    LotStream(const Grammar& grammar, unsigned citySeed, DerivationState& state, int threads, long expected,
              std::function<void(Building&)> made);
    ~LotStream();
    LotStream(const LotStream&) = delete;
    LotStream& operator=(const LotStream&) = delete;

    void add(int i, int j, long index = 0);   // grid lot (i, j), row-major index `index`
    void add(const Footprint& footprint);     // a footprint's lot, as CityDerivation::lot makes it
    void finish();

private:
    struct Apart;
    void give(int i, int j, long index, std::shared_ptr<const Footprint> footprint);
    void handOnFirst();

    DerivationState& state;
    unsigned citySeed;
    std::function<void(Building&)> made;
    std::unique_ptr<Apart> apart;          // the helper threads and their lots; null one after another
    std::unique_ptr<CityDerivation> city;  // the derivation one after another; null with apart
};

// Derives the lots of the sequence and hands each to made, in order, on the
// calling thread, as a CityDerivation with `state` makes them one after
// another. With threads above 1 and a grammar whose lots read nothing that
// earlier lots leave (engine/lot_carry.h), the lots are derived on that
// many of the process's helper threads (base/task_pool.h), and on the
// caller's while it waits, each in a state of its own made like `state`, a
// few lots a thread ahead of made at most; the components, the notes (written in lot order when each
// lot is handed on), the rule statistics and what `state` holds afterwards
// are those of one thread.
void deriveLots(const Grammar& grammar, unsigned citySeed, DerivationState& state, const LotSequence& lots,
                int threads, const std::function<void(Building&)>& made);

// What a derivation reads and writes besides its grammar: the scope variables
// and stack, the component receiving draws, the random generator, the
// switches and rules that steer draws, the guards' limits and what they
// counted. Derivations with separate states share nothing they write, so
// they may run on separate threads. The window and `generate` derive with one
// default instance (engine/engine_state.h).
#pragma once

#include "scene/component.h"
#include "engine/random.h"
#include "engine/scope_table.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

struct DecisionRule;
struct RuleStatistics;
class OcclusionIndex;

// Guards against grammars that do not terminate. A derivation stops (with a
// one-line message, keeping what was finished) after `rewrites` rewrites or
// when it holds `components` components on its work stack and finished list;
// Repeat stops tiling at that size of the work stack. A Push beyond
// `scopeStack` saved entries is ignored. Generous for any real building;
// tests lower them.
struct DerivationLimits {
    long rewrites = 5000000;
    std::size_t components = 1000000;
    std::size_t scopeStack = 100000;
};

// Faults that the operations ignored: Pop on an empty scope stack, Push onto
// a full one; and those they mended: a Subdiv whose absolute parts were
// larger than its scope, scaled to fit, and a Roof whose angle was outside 0
// to ROOF_ANGLE_MAX degrees, made at the nearer bound; and a Roof on an
// outline that no roof of its kind could be made of, made flat.
struct OperationFaults {
    int emptyPops = 0;
    int droppedPushes = 0;
    int overfullSplits = 0;
    int roofAngles = 0;
    int flatRoofs = 0;
    std::string flatRoofReason;  // why the first of them could not be made
};

// What the lot being derived says about itself, read as Lot.height,
// Lot.levels, Lot.minHeight, Lot.area and Lot.index. A lone building's are
// those of a grid lot numbered 0.
struct LotFacts {
    float height = 0;     // a footprint's tag height in metres; 0 where missing and for a grid lot
    float levels = 0;     // its tag building:levels; 0 likewise
    float minHeight = 0;  // its tag min_height in metres; 0 likewise
    float area = 400;     // seen from above: the footprint's, holes taken out, or the lot box's
    float index = 0;      // row-major in the city's grid, or the footprint's number in its file
};

struct DerivationState {
    ScopeTable variables;                           // what expressions read (engine/scope_table.h)
    std::vector<BuildingComponent> scopeStack;      // Push/Pop stack (top = back); never cleared
    BuildingComponent* currentComponent = nullptr;  // receives recorded draws; null between derivations
    RandomGenerator random;

    bool learningEnabled = true;        // record draws into attribute slots
    bool decisionRulesEnabled = false;  // let the rules reject draws
    const std::vector<DecisionRule>* decisionRules = nullptr;  // the rules in force; null: none
    RuleStatistics* statistics = nullptr;  // counts the derivation while not null
    DerivationLimits limits;
    // False while the grammar being derived assigns Scope.index or
    // Scope.count itself: there they stay its own variables. Set by each
    // Derivation from assignsSplitPlace (engine/engine_state.h).
    bool splitPlaceInScope = true;
    std::ostream* notes = nullptr;  // where a derivation's one-line notes go; null: standard output
    // While set, every box that Comp takes apart into faces is kept in
    // masses, in the order taken: the few boxes a coarse picture of the
    // building draws. The derivation of a lot moves them into its Building.
    bool keepMasses = false;
    std::vector<BuildingComponent> masses;
    // The field noise() reads: the city's seed for every lot of a city, so
    // that it runs on across lots; a lone building's generator seed.
    uint32_t noiseSeed = 0;
    LotFacts lot;                   // of the lot being derived; set by the city for each of its lots
    // What the derivation under way keeps of its lot (engine/derivation.h),
    // set while it steps: the values of the calls of shapes (a component's
    // `arguments` is where its call's start), where those of the action
    // under way start for each successor (null while it calls none), and
    // the shapes made so far, while the grammar asks occluded().
    std::vector<float>* callValues = nullptr;
    const uint32_t* successorCalls = nullptr;
    OcclusionIndex* occlusion = nullptr;

    // Counted while a derivation runs; its notes take them when it ends.
    long rewrites = 0;
    int drawNesting = 0;      // draws under way, nested in one another's bounds
    int redrawsLeft = 0;      // of the outermost draw under way
    int redrawLimitHits = 0;  // draws whose redraws were all rejected
    int searchLimitHits = 0;  // draws the decision rules could not decide
    OperationFaults faults;
};

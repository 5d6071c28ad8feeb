// occluded() of the grammar language: the shapes a derivation has made so
// far, in a spatial index, and how the box of the shape being rewritten
// meets them.
//
// Every shape pushed while a lot is derived is numbered and kept with its
// box and the number of the shape whose rule made it. A query leaves out the
// shape itself, the shapes it descends from (each holds it, more or less)
// and the shapes its own rewriting has made so far; of the others it finds
// the one it meets most. Boxes are compared as turned boxes, not as their
// axis-aligned bounds; the index finds the candidates by those bounds.
#pragma once

#include "scene/component.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// How far two boxes must reach into each other to overlap, and how far a
// box may stand out of another and still lie inside it: a millimetre, well
// above the rounding of a city's coordinates in single precision.
constexpr double OCCLUSION_TOLERANCE = 1e-3;

// occluded()'s values.
enum Occlusion { OCCLUSION_NONE = 0, OCCLUSION_PARTLY = 1, OCCLUSION_INSIDE = 2 };

class OcclusionIndex {
public:
    OcclusionIndex();
    void clear();

    // Numbers the shape, made by the rule of the shape numbered `parent` (0:
    // the lot), and keeps its box; returns its number, from 1.
    uint32_t add(const BuildingComponent& shape, uint32_t parent);

    // How the box of the shape numbered shape.made, as it stands now, meets
    // the others: OCCLUSION_NONE when its inside meets no other's,
    // OCCLUSION_INSIDE when it lies wholly inside one it overlaps,
    // OCCLUSION_PARTLY otherwise.
    Occlusion occluded(const BuildingComponent& shape);

    // A turned box: its centre, its axes (unit columns) and half its extent
    // along each; valid when `finite`.
    struct Box {
        double centre[3];
        double axis[3][3];  // axis[k] is the box's own axis k in the world
        double half[3];
        double low[3], high[3];  // its axis-aligned bounds
        bool finite;
    };
    static Box boxOf(const BuildingComponent& shape);
    static bool overlap(const Box& a, const Box& b);  // their insides meet
    static bool inside(const Box& a, const Box& b);   // every corner of a lies in b

private:
    // Levels of a loose grid: cells of CELL_BASE * 4^level on a side; a box
    // goes to the lowest level whose cells are at least its largest extent,
    // so into at most eight cells, and one larger than the top level's into
    // a list every query reads.
    static constexpr int LEVELS = 8;
    static constexpr double CELL_BASE = 0.25;

    struct Entry {
        Box box;
        uint32_t parent;
    };
    std::vector<Entry> entries;     // shape n at n - 1
    std::vector<uint32_t> seen;     // per entry: the query that last met it
    uint32_t query = 0;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells[LEVELS];
    std::vector<uint32_t> levelEntries[LEVELS];
    std::vector<uint32_t> large;

    void meet(uint32_t n, const Box& box, uint32_t self, Occlusion& best);
};

#include "engine/occlusion.h"

#include "scene/component_frame.h"

#include <algorithm>
#include <cmath>

namespace {

double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Half the length of the box's shadow on the direction (a unit vector).
double reach(const OcclusionIndex::Box& box, const double direction[3])
{
    return box.half[0] * std::fabs(dot(box.axis[0], direction)) +
           box.half[1] * std::fabs(dot(box.axis[1], direction)) +
           box.half[2] * std::fabs(dot(box.axis[2], direction));
}

// Whether the shadows of a and b on the direction share an inside: by more
// than the tolerance where both have a length; a shadow that is a point (a
// flat box seen edge on) must lie inside the other's, and two points on one
// another. Touching shadows do not overlap.
bool shadowsOverlap(const OcclusionIndex::Box& a, const OcclusionIndex::Box& b, const double direction[3])
{
    const double ra = reach(a, direction), rb = reach(b, direction);
    const double between[3] = {b.centre[0] - a.centre[0], b.centre[1] - a.centre[1], b.centre[2] - a.centre[2]};
    const double d = std::fabs(dot(between, direction));
    const double point = OCCLUSION_TOLERANCE / 2;
    if (ra < point && rb < point)
        return d < OCCLUSION_TOLERANCE;
    if (ra < point)
        return d < rb - OCCLUSION_TOLERANCE;
    if (rb < point)
        return d < ra - OCCLUSION_TOLERANCE;
    return ra + rb - d > OCCLUSION_TOLERANCE;
}

// Cell numbers beyond this are left to the list of large boxes.
constexpr double FAR = 1e15;

uint64_t cellKey(int64_t x, int64_t y, int64_t z)
{
    const uint64_t mask = (1u << 21) - 1;
    return (static_cast<uint64_t>(x) & mask) | (static_cast<uint64_t>(y) & mask) << 21 |
           (static_cast<uint64_t>(z) & mask) << 42;
}

}  // namespace

OcclusionIndex::OcclusionIndex() = default;

void OcclusionIndex::clear()
{
    entries.clear();
    seen.clear();
    query = 0;
    for (int level = 0; level < LEVELS; ++level) {
        cells[level].clear();
        levelEntries[level].clear();
    }
    large.clear();
}

OcclusionIndex::Box OcclusionIndex::boxOf(const BuildingComponent& shape)
{
    Box box{};
    const ComponentFrame frame(shape);
    double middle[3];
    for (int k = 0; k < 3; ++k)
        middle[k] = static_cast<double>(shape.size[k]) / 2;
    frame.toWorld(middle, box.centre);
    box.finite = isFinite(shape);
    for (int k = 0; k < 3; ++k) {
        box.half[k] = std::fabs(middle[k]);
        for (int r = 0; r < 3; ++r)
            box.axis[k][r] = frame.matrix[r][k];
    }
    for (int r = 0; r < 3; ++r) {
        double extent = 0;
        for (int k = 0; k < 3; ++k)
            extent += box.half[k] * std::fabs(box.axis[k][r]);
        box.low[r] = box.centre[r] - extent;
        box.high[r] = box.centre[r] + extent;
    }
    return box;
}

// The separating axes of two boxes: the axes of each, and the products of
// an axis of one with an axis of the other (skipped where they are
// parallel). The boxes overlap when their shadows on every one do.
bool OcclusionIndex::overlap(const Box& a, const Box& b)
{
    for (int r = 0; r < 3; ++r)
        if (a.high[r] < b.low[r] || b.high[r] < a.low[r])
            return false;  // their bounds are apart
    for (int k = 0; k < 3; ++k)
        if (!shadowsOverlap(a, b, a.axis[k]) || !shadowsOverlap(a, b, b.axis[k]))
            return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double* u = a.axis[i];
            const double* v = b.axis[j];
            double cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const double length = std::sqrt(dot(cross, cross));
            if (length < 1e-6)
                continue;
            for (double& c : cross)
                c /= length;
            if (!shadowsOverlap(a, b, cross))
                return false;
        }
    return true;
}

bool OcclusionIndex::inside(const Box& a, const Box& b)
{
    const double between[3] = {a.centre[0] - b.centre[0], a.centre[1] - b.centre[1], a.centre[2] - b.centre[2]};
    for (int k = 0; k < 3; ++k)
        if (std::fabs(dot(between, b.axis[k])) + reach(a, b.axis[k]) > b.half[k] + OCCLUSION_TOLERANCE)
            return false;
    return true;
}

uint32_t OcclusionIndex::add(const BuildingComponent& shape, uint32_t parent)
{
    entries.push_back(Entry{boxOf(shape), parent});
    seen.push_back(0);
    const uint32_t n = static_cast<uint32_t>(entries.size());
    const Box& box = entries.back().box;
    if (!box.finite)
        return n;
    double largest = 0;
    for (int r = 0; r < 3; ++r)
        largest = std::max(largest, box.high[r] - box.low[r]);
    double cell = CELL_BASE;
    int level = 0;
    while (level < LEVELS && cell < largest) {
        ++level;
        cell *= 4;
    }
    bool far = false;  // beyond where cell numbers are exact integers
    for (int r = 0; r < 3; ++r)
        far = far || !(std::fabs(box.low[r]) < FAR * cell && std::fabs(box.high[r]) < FAR * cell);
    if (level == LEVELS || far) {
        large.push_back(n);
        return n;
    }
    int64_t from[3], to[3];
    for (int r = 0; r < 3; ++r) {
        from[r] = static_cast<int64_t>(std::floor(box.low[r] / cell));
        to[r] = static_cast<int64_t>(std::floor(box.high[r] / cell));
    }
    for (int64_t x = from[0]; x <= to[0]; ++x)
        for (int64_t y = from[1]; y <= to[1]; ++y)
            for (int64_t z = from[2]; z <= to[2]; ++z)
                cells[level][cellKey(x, y, z)].push_back(n);
    levelEntries[level].push_back(n);
    return n;
}

// Candidate n against the query's box, unless it was met already in this
// query or is left out (marked seen before the search), or its maker is
// the query's shape.
void OcclusionIndex::meet(uint32_t n, const Box& box, uint32_t self, Occlusion& best)
{
    if (seen[n - 1] == query)
        return;
    seen[n - 1] = query;
    const Entry& other = entries[n - 1];
    if (other.parent == self || !overlap(box, other.box))
        return;
    best = std::max(best, inside(box, other.box) ? OCCLUSION_INSIDE : OCCLUSION_PARTLY);
}

Occlusion OcclusionIndex::occluded(const BuildingComponent& shape)
{
    const Box box = boxOf(shape);
    if (!box.finite || entries.empty())
        return OCCLUSION_NONE;
    if (++query == 0) {  // the stamps wrapped: start them again
        std::fill(seen.begin(), seen.end(), 0);
        query = 1;
    }
    const uint32_t self = shape.made <= entries.size() ? shape.made : 0;
    for (uint32_t n = self; n != 0; n = entries[n - 1].parent)
        seen[n - 1] = query;
    Occlusion best = OCCLUSION_NONE;
    for (uint32_t n : large)
        meet(n, box, self, best);
    double cell = CELL_BASE;
    for (int level = 0; level < LEVELS && best != OCCLUSION_INSIDE; ++level, cell *= 4) {
        if (levelEntries[level].empty())
            continue;
        // Every box is in each cell its bounds reach, so the cells of the
        // query's bounds hold every one that may meet it; where they are
        // more than the level's boxes, the boxes are read instead.
        double from[3], to[3], cellsCovered = 1;
        bool far = false;
        for (int r = 0; r < 3; ++r) {
            from[r] = std::floor(box.low[r] / cell);
            to[r] = std::floor(box.high[r] / cell);
            cellsCovered *= to[r] - from[r] + 1;
            far = far || !(std::fabs(from[r]) < FAR && std::fabs(to[r]) < FAR);
        }
        if (far || cellsCovered > static_cast<double>(levelEntries[level].size())) {
            for (uint32_t n : levelEntries[level])
                meet(n, box, self, best);
            continue;
        }
        for (int64_t x = int64_t(from[0]); x <= int64_t(to[0]); ++x)
            for (int64_t y = int64_t(from[1]); y <= int64_t(to[1]); ++y)
                for (int64_t z = int64_t(from[2]); z <= int64_t(to[2]); ++z) {
                    const auto found = cells[level].find(cellKey(x, y, z));
                    if (found != cells[level].end())
                        for (uint32_t n : found->second)
                            meet(n, box, self, best);
                }
    }
    return best;
}

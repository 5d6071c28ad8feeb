// Polygons in a horizontal plane, in metres: building outlines as the
// footprint reader hands them on, and the outline a shape of a derivation
// carries (scene/component.h). Coordinates are (x, z) with y up; seen from
// above (from +y), an outer ring runs counter-clockwise and a hole
// clockwise, which in (x, z) numbers is a negative shoelace sum for an outer
// ring. A ring's closing point is not repeated.
#pragma once

#include <vector>

struct OutlinePoint {
    double x;
    double z;
};

using OutlineRing = std::vector<OutlinePoint>;

struct OutlinePolygon {
    OutlineRing outer;
    std::vector<OutlineRing> holes;  // each inside outer, none crossing another
};

// Twice the signed area of a ring in (x, z): negative for a ring that runs
// counter-clockwise seen from above.
double ringShoelace(const OutlineRing& ring);

// The area seen from above of polygons whose rings run the way above: the
// outer rings' less their holes'.
double outlineArea(const std::vector<OutlinePolygon>& polygons);

/*
 * Computes shoelace sums of rings and, from them, the area of polygons seen from above.
 */
#include "base/outline.h"

#include <cstddef>

double ringShoelace(const OutlineRing& ring)
{
    double sum = 0;
    // j trails i, starting at the last point, so the closing edge is summed too. An empty ring
    // sums to 0.
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += ring[j].x * ring[i].z - ring[i].x * ring[j].z;
    return sum;
}

double outlineArea(const std::vector<OutlinePolygon>& polygons)
{
    double twice = 0;
    for (const OutlinePolygon& polygon : polygons) {
        twice -= ringShoelace(polygon.outer);
        for (const OutlineRing& hole : polygon.holes)
            twice -= ringShoelace(hole);
    }
    return twice / 2;
}

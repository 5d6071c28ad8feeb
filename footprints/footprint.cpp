#include "footprints/footprint.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

double footprintTagNumber(const std::string& value)
{
    // The number as C++ streams read it in the classic locale, whatever the
    // process's locale says about decimal commas.
    std::istringstream in(value);
    in.imbue(std::locale::classic());
    double number = 0;
    if (!(in >> number) || !std::isfinite(number) || number < 0)
        return 0;
    return number;
}

FootprintBox footprintBox(const Footprint& footprint)
{
    // The longest outer edge gives the axes.
    double ux = 1, uz = 0, longest = -1;
    for (const FootprintPolygon& polygon : footprint.polygons) {
        const FootprintRing& ring = polygon.outer;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const FootprintPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
            const double length = std::hypot(b.x - a.x, b.z - a.z);
            if (length > longest) {
                longest = length;
                ux = (b.x - a.x) / length;
                uz = (b.z - a.z) / length;
            }
        }
    }
    // Along u = (ux, uz) and v = (-uz, ux), the box's x and z axes once
    // turned by angle about y (a turn by a about y takes x to (cos a, -sin a)).
    double minU = INFINITY, maxU = -INFINITY, minV = INFINITY, maxV = -INFINITY;
    for (const FootprintPolygon& polygon : footprint.polygons)
        for (const FootprintPoint& p : polygon.outer) {
            const double u = p.x * ux + p.z * uz, v = -p.x * uz + p.z * ux;
            minU = std::fmin(minU, u);
            maxU = std::fmax(maxU, u);
            minV = std::fmin(minV, v);
            maxV = std::fmax(maxV, v);
        }
    FootprintBox box;
    if (longest < 0)
        return box = {{0, 0}, 0, 0, 0};
    box.corner[0] = minU * ux - minV * uz;
    box.corner[1] = minU * uz + minV * ux;
    box.angle = std::atan2(-uz, ux) * (180 / M_PI);
    box.length = maxU - minU;
    box.depth = maxV - minV;
    return box;
}

std::vector<FootprintPolygon> footprintInBox(const Footprint& footprint, const FootprintBox& box)
{
    const double a = box.angle * (M_PI / 180), ux = std::cos(a), uz = -std::sin(a);
    const double minU = box.corner[0] * ux + box.corner[1] * uz, minV = -box.corner[0] * uz + box.corner[1] * ux;
    auto inBox = [&](const FootprintRing& ring) {
        FootprintRing out;
        out.reserve(ring.size());
        for (const FootprintPoint& p : ring)
            out.push_back({p.x * ux + p.z * uz - minU, -p.x * uz + p.z * ux - minV});
        return out;
    };
    std::vector<FootprintPolygon> polygons;
    polygons.reserve(footprint.polygons.size());
    for (const FootprintPolygon& polygon : footprint.polygons) {
        FootprintPolygon& out = polygons.emplace_back();
        out.outer = inBox(polygon.outer);
        for (const FootprintRing& hole : polygon.holes)
            out.holes.push_back(inBox(hole));
    }
    return polygons;
}

#include "footprints/footprint_rings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Points closer than a micrometre are one point.
constexpr double SAME_POINT = 1e-6;
// A point whose turn has a sine below this is on the line through its
// neighbours (or is the tip of a spike).
constexpr double STRAIGHT = 1e-9;

double cross(const FootprintPoint& a, const FootprintPoint& b, const FootprintPoint& c)
{
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

bool samePoint(const FootprintPoint& a, const FootprintPoint& b)
{
    return std::fabs(a.x - b.x) <= SAME_POINT && std::fabs(a.z - b.z) <= SAME_POINT;
}

// b goes straight on from a to c, or turns straight back.
bool straight(const FootprintPoint& a, const FootprintPoint& b, const FootprintPoint& c)
{
    const double ab = std::hypot(b.x - a.x, b.z - a.z), bc = std::hypot(c.x - b.x, c.z - b.z);
    return std::fabs(cross(a, b, c)) <= STRAIGHT * ab * bc;
}

int sign(double v) { return (v > 0) - (v < 0); }

bool onSegment(const FootprintPoint& a, const FootprintPoint& b, const FootprintPoint& p)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.z, b.z) <= p.z &&
           p.z <= std::max(a.z, b.z);
}

// Closed segments ab and cd share a point.
bool segmentsMeet(const FootprintPoint& a, const FootprintPoint& b, const FootprintPoint& c, const FootprintPoint& d)
{
    const int d1 = sign(cross(a, b, c)), d2 = sign(cross(a, b, d));
    const int d3 = sign(cross(c, d, a)), d4 = sign(cross(c, d, b));
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    return (d1 == 0 && onSegment(a, b, c)) || (d2 == 0 && onSegment(a, b, d)) ||
           (d3 == 0 && onSegment(c, d, a)) || (d4 == 0 && onSegment(c, d, b));
}

struct Edge {
    const FootprintRing* ring;
    std::size_t at;  // from point at to the next
    double minX, maxX;
};

// Any two edges of the polygon's rings that meet, other than neighbours in
// one ring at their shared point: edges in order of their least x, each
// compared with those that start before it ends.
bool crosses(const FootprintPolygon& polygon)
{
    std::vector<Edge> edges;
    auto add = [&](const FootprintRing& ring) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const FootprintPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
            edges.push_back({&ring, i, std::min(a.x, b.x), std::max(a.x, b.x)});
        }
    };
    add(polygon.outer);
    for (const FootprintRing& hole : polygon.holes)
        add(hole);
    std::sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) { return e.minX < f.minX; });
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const FootprintRing& r = *edges[e].ring;
        const FootprintPoint &a = r[edges[e].at], &b = r[(edges[e].at + 1) % r.size()];
        for (std::size_t f = e + 1; f < edges.size() && edges[f].minX <= edges[e].maxX; ++f) {
            const FootprintRing& s = *edges[f].ring;
            const std::size_t n = s.size(), i = edges[e].at, j = edges[f].at;
            if (&r == &s && ((i + 1) % n == j || (j + 1) % n == i))
                continue;  // neighbours, which cleaning keeps from folding onto each other
            if (segmentsMeet(a, b, s[j], s[(j + 1) % n]))
                return true;
        }
    }
    return false;
}

// p strictly inside the ring, by the even-odd rule.
bool inside(const FootprintRing& ring, const FootprintPoint& p)
{
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const FootprintPoint &a = ring[i], &b = ring[j];
        if ((a.z > p.z) != (b.z > p.z) && p.x < (b.x - a.x) * (p.z - a.z) / (b.z - a.z) + a.x)
            in = !in;
    }
    return in;
}

// Checks the area and turns the ring: counter-clockwise seen from above (a
// negative shoelace sum) when outer.
std::string turnRing(FootprintRing& ring, bool outer)
{
    const double twice = ringShoelace(ring);
    if (!(std::fabs(twice) / 2 >= MIN_RING_AREA))
        return "it has no area";
    if ((twice < 0) != outer)
        std::reverse(ring.begin(), ring.end());
    return "";
}

}  // namespace

std::string pointLimitReason()
{
    return "it has more than " + std::to_string(MAX_FOOTPRINT_POINTS) + " points";
}

void cleanRing(FootprintRing& ring)
{
    FootprintRing out;
    out.reserve(ring.size());
    for (const FootprintPoint& p : ring) {
        if (!out.empty() && samePoint(out.back(), p))
            continue;
        while (out.size() >= 2 && straight(out[out.size() - 2], out.back(), p))
            out.pop_back();
        if (!out.empty() && samePoint(out.back(), p))
            continue;
        out.push_back(p);
    }
    // Where the ring closes: the last point against the first two and the
    // first against the last two, until neither changes.
    for (bool changed = true; changed && out.size() >= 3;) {
        changed = false;
        const std::size_t n = out.size();
        if (samePoint(out[n - 1], out[0]) || straight(out[n - 2], out[n - 1], out[0])) {
            out.pop_back();
            changed = true;
        } else if (straight(out[n - 1], out[0], out[1])) {
            out.erase(out.begin());
            changed = true;
        }
    }
    ring.swap(out);
}

std::string preparePolygon(FootprintPolygon& polygon)
{
    const std::string fewPoints = "a ring has fewer than 3 distinct points";
    cleanRing(polygon.outer);
    if (polygon.outer.size() < 3)
        return fewPoints;
    for (FootprintRing& hole : polygon.holes) {
        cleanRing(hole);
        if (hole.size() < 3)
            return fewPoints;
    }
    // Before the area, which a bow tie's two loops cancel.
    if (crosses(polygon))
        return "its outline crosses itself";
    std::string fault = turnRing(polygon.outer, true);
    for (FootprintRing& hole : polygon.holes)
        if (fault.empty())
            fault = turnRing(hole, false);
    if (!fault.empty())
        return fault;
    for (const FootprintRing& hole : polygon.holes)
        if (!inside(polygon.outer, hole[0]))
            return "a hole lies outside its outer ring";
    return "";
}

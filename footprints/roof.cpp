/*
 * Builds a building's roof as triangles from its footprint. roofOutline snaps the outline to a
 * grid, drops nearly straight corners and rejects outlines whose edges nearly touch. makeRoof then
 * grows that outline by the overhang and hands it to the pyramid, straight-skeleton (hip and
 * gable), shed or flat builder. Each builder adds triangles through RoofMaker, which numbers faces
 * and turns a point's distance from the outline into a height: slope times distance, plus a base.
 * Sloping roofs also get a downward-facing underside, and any failure falls back to flatRoof on
 * the unchanged footprint, with the reason kept in failure.
 */
#include "footprints/roof.h"

#include "footprints/footprint_rings.h"
#include "footprints/straight_skeleton.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Points are snapped to multiples of this (a power of two: exact in binary).
constexpr double GRID = 1.0 / 1024;
// A corner whose turn has a sine below this goes straight on.
constexpr double NEARLY_STRAIGHT = 1e-5;

struct P2 {
    double u, v;  // x and -z: counter-clockwise seen from above is positive
};

P2 plane(const FootprintPoint& p)
{
    return {p.x, -p.z};
}

double cross(const P2& a, const P2& b, const P2& c)
{
    // Twice the signed area of triangle a b c; it is positive when c lies left of a→b, that is,
    // when a b c turns counter-clockwise in the plan.
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// The sign of cross(a, b, c), exactly: ears and crossings decided on
// rounded products go wrong where a corner lies on a diagonal.
int turn(const P2& a, const P2& b, const P2& c)
{
    return turnSign(a.u, a.v, b.u, b.v, c.u, c.v);
}

double twiceArea(const std::vector<P2>& polygon)
{
    // A shoelace sum over the closed ring, with the last point joined to the first: twice the
    // signed area, positive for a counter-clockwise ring.
    double sum = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const P2 &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
        sum += a.u * b.v - a.v * b.u;
    }
    return sum;
}

double segmentDistance(const FootprintPoint& p, const FootprintPoint& a, const FootprintPoint& b)
{
    const double dx = b.x - a.x, dz = b.z - a.z, length2 = dx * dx + dz * dz;
    // t is where p's foot falls along a→b, as a fraction of its length. Clamped to 0..1, it picks
    // the segment's nearest point, and a zero-length edge gives the distance to a.
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz));
}

void snapRing(FootprintRing& ring)
{
    for (FootprintPoint& p : ring) {
        p.x = std::round(p.x / GRID) * GRID;
        p.z = std::round(p.z / GRID) * GRID;
    }
    cleanRing(ring);
    // Removing one corner changes its neighbours' turns, so passes repeat until one removes
    // nothing. A ring is never cut below three points.
    for (bool changed = true; changed && ring.size() >= 3;) {
        changed = false;
        for (std::size_t i = 0; i < ring.size() && ring.size() >= 3; ++i) {
            const FootprintPoint &a = ring[(i + ring.size() - 1) % ring.size()], &b = ring[i],
                                 &c = ring[(i + 1) % ring.size()];
            const double ab = std::hypot(b.x - a.x, b.z - a.z), bc = std::hypot(c.x - b.x, c.z - b.z);
            const double turn = (b.x - a.x) * (c.z - b.z) - (b.z - a.z) * (c.x - b.x);
            const double along = (b.x - a.x) * (c.x - b.x) + (b.z - a.z) * (c.z - b.z);
            // turn / (ab·bc) is the sine of the turn at b. For example, with ab = bc = 100 m and c
            // one grid step off the line, turn ≈ 100/1024 ≈ 0.098, which is below 1e-5·100·100 =
            // 0.1, so b goes. along > 0 keeps a corner that doubles back, whose sine is also near
            // zero.
            if (std::fabs(turn) <= NEARLY_STRAIGHT * ab * bc && along > 0) {
                ring.erase(ring.begin() + static_cast<long>(i));
                changed = true;
            }
        }
    }
}

// A corner of one ring nearer than ROOF_NEAR_TOUCH to an edge it does not
// end, of any ring: edges in order of their least x, each against the
// corners whose x lies within reach.
bool nearlyTouches(const FootprintPolygon& polygon)
{
    struct Edge {
        const FootprintRing* ring;
        std::size_t at;
        double minX, maxX;
    };
    struct Corner {
        const FootprintRing* ring;
        std::size_t at;
    };
    std::vector<Edge> edges;
    std::vector<Corner> corners;
    auto add = [&](const FootprintRing& ring) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const FootprintPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
            // Each edge's x span is widened by ROOF_NEAR_TOUCH on both sides, so any corner nearer
            // than that to the edge has its x inside the span.
            edges.push_back({&ring, i, std::min(a.x, b.x) - ROOF_NEAR_TOUCH, std::max(a.x, b.x) + ROOF_NEAR_TOUCH});
            corners.push_back({&ring, i});
        }
    };
    add(polygon.outer);
    for (const FootprintRing& hole : polygon.holes)
        add(hole);
    // Sorting by x makes each edge's candidate corners one contiguous run, found by a binary
    // search on minX.
    std::sort(corners.begin(), corners.end(),
              [](const Corner& c, const Corner& d) { return (*c.ring)[c.at].x < (*d.ring)[d.at].x; });
    for (const Edge& e : edges) {
        const FootprintRing& r = *e.ring;
        const std::size_t n = r.size();
        const FootprintPoint &a = r[e.at], &b = r[(e.at + 1) % n];
        auto first = std::lower_bound(corners.begin(), corners.end(), e.minX,
                                      [](const Corner& c, double x) { return (*c.ring)[c.at].x < x; });
        for (auto c = first; c != corners.end() && (*c->ring)[c->at].x <= e.maxX; ++c) {
            // An edge's own two ends lie at distance zero from it and are skipped. A corner of
            // another ring at the same place is not skipped.
            if (c->ring == e.ring && (c->at == e.at || c->at == (e.at + 1) % n))
                continue;
            if (segmentDistance((*c->ring)[c->at], a, b) < ROOF_NEAR_TOUCH)
                return true;
        }
    }
    return false;
}

// Triangles of a simple counter-clockwise polygon by clipping ears, into
// out as indices of polygon; false when it is not simple enough to clip.
bool clipEars(const std::vector<P2>& polygon, std::vector<int>& out)
{
    // Indices of the corners not yet clipped, kept in ring order.
    std::vector<int> left(polygon.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = static_cast<int>(i);
    auto insideOrOn = [&](const P2& p, const P2& a, const P2& b, const P2& c) {
        return turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0;
    };
    while (left.size() > 3) {
        const std::size_t n = left.size();
        bool clipped = false;
        for (std::size_t k = 0; k < n && !clipped; ++k) {
            const int ia = left[(k + n - 1) % n], ib = left[k], ic = left[(k + 1) % n];
            const P2 &a = polygon[ia], &b = polygon[ib], &c = polygon[ic];
            // A corner that turns right or goes straight on cannot be an ear.
            if (turn(a, b, c) <= 0)
                continue;
            bool ear = true;
            for (int r : left) {
                const P2& p = polygon[r];
                // Corners at the same place as a or c do not block the ear. A corner at b's place,
                // or anywhere else in or on the triangle, does.
                if (r == ia || r == ib || r == ic || (p.u == a.u && p.v == a.v) || (p.u == c.u && p.v == c.v))
                    continue;
                if (insideOrOn(p, a, b, c)) {
                    ear = false;
                    break;
                }
            }
            if (ear) {
                // Only the first ear found is clipped before rescanning, so each round costs
                // corners squared and the whole clip costs corners cubed.
                out.insert(out.end(), {ia, ib, ic});
                left.erase(left.begin() + static_cast<long>(k));
                clipped = true;
            }
        }
        // A corner that goes straight on has no triangle of its own.
        for (std::size_t k = 0; k < n && !clipped; ++k) {
            const P2 &a = polygon[left[(k + n - 1) % n]], &b = polygon[left[k]], &c = polygon[left[(k + 1) % n]];
            // A dot product of at least 0 means b lies between a and c. A spike that doubles back
            // is kept here, and if no ear exists either, the clip fails.
            if (turn(a, b, c) == 0 && (b.u - a.u) * (c.u - b.u) + (b.v - a.v) * (c.v - b.v) >= 0) {
                left.erase(left.begin() + static_cast<long>(k));
                clipped = true;
            }
        }
        if (!clipped)
            return false;
    }
    // The last three corners give one triangle when they turn left. When they lie on one line they
    // add nothing but still succeed; a right turn fails.
    const int last = turn(polygon[left[0]], polygon[left[1]], polygon[left[2]]);
    if (last > 0)
        out.insert(out.end(), {left[0], left[1], left[2]});
    return last >= 0;
}

// No two edges of the closed polygon meet but neighbours at their corner.
bool simple(const std::vector<P2>& p)
{
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            // Neighbouring edges share a corner by construction, and this includes the last edge
            // with the first.
            if (j == i + 1 || (i == 0 && j == n - 1))
                continue;
            const P2 &a = p[i], &b = p[(i + 1) % n], &c = p[j], &d = p[(j + 1) % n];
            const int d1 = turn(a, b, c), d2 = turn(a, b, d);
            const int d3 = turn(c, d, a), d4 = turn(c, d, b);
            // Both sign products at most zero means the segments cross or touch; a corner lying on
            // the other edge counts as a meeting.
            if (d1 * d2 <= 0 && d3 * d4 <= 0) {
                if (d1 == 0 && d2 == 0) {  // on one line: they meet when their spans overlap
                    const bool alongU = std::fabs(b.u - a.u) >= std::fabs(b.v - a.v);
                    auto at = [&](const P2& q) { return alongU ? q.u : q.v; };
                    if (std::max(std::min(at(a), at(b)), std::min(at(c), at(d))) >
                        std::min(std::max(at(a), at(b)), std::max(at(c), at(d))))
                        continue;
                }
                return false;
            }
        }
    return true;
}

// Collects triangles into roof, tagging each with the current face number, which nextFace
// advances. at() gives the height slope·distance + base.
class RoofMaker {
public:
    RoofMaker(Roof& roof, double slope, double base) : roof(roof), slope(slope), base(base) {}

    void triangle(const RoofPoint& a, const RoofPoint& b, const RoofPoint& c, RoofFaceKind kind)
    {
        roof.triangles.push_back({{a, b, c}, face, kind});
    }
    void nextFace() { ++face; }
    RoofPoint at(double x, double z, double distance) const { return {x, slope * distance + base, z}; }

    // The outline's triangles at height y, facing up, or down as an underside.
    void flatTriangles(const std::vector<FootprintPoint>& points, const std::vector<int>& triangles, double y,
                       RoofFaceKind kind)
    {
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const FootprintPoint &a = points[triangles[t]], &b = points[triangles[t + 1]], &c = points[triangles[t + 2]];
            // An underside swaps b and c, which reverses its winding and with it the way the
            // triangle faces.
            if (kind == ROOF_FACE_EAVE)
                triangle({a.x, y, a.z}, {c.x, y, c.z}, {b.x, y, b.z}, kind);
            else
                triangle({a.x, y, a.z}, {b.x, y, b.z}, {c.x, y, c.z}, kind);
        }
        nextFace();
    }

    // The underside under every sloping triangle made so far.
    void undersideOfSlopes()
    {
        // The count is taken first because triangle() appends to the same vector, so the loop
        // never meets the undersides it adds.
        const std::size_t made = roof.triangles.size();
        for (std::size_t t = 0; t < made; ++t) {
            // Copied rather than referenced, because push_back may move the vector's storage.
            const RoofTriangle slopeFace = roof.triangles[t];
            if (slopeFace.kind != ROOF_FACE_SLOPE)
                continue;
            const RoofPoint* c = slopeFace.corner;
            // Placed at the base height, with corners 1 and 2 swapped so the triangle faces down.
            triangle({c[0].x, base, c[0].z}, {c[2].x, base, c[2].z}, {c[1].x, base, c[1].z}, ROOF_FACE_EAVE);
        }
        nextFace();
    }

private:
    Roof& roof;
    double slope, base;
    int face = 0;
};

// The faces of a skeleton with the ends of level ridges made gables: a
// three-cornered face (edge a b, apex p) whose apex is a node met by just
// three faces, the two beside it sharing a level ridge p q, has p moved
// along that ridge out over the edge between a and b.
void makeGables(StraightSkeleton& skeleton, std::vector<bool>& gable)
{
    // Each directed edge of each face is keyed from·n + to. n exceeds every point index, so no two
    // keys collide.
    std::unordered_map<long long, std::pair<int, int>> edgeAt;  // (from, to) -> (face, place)
    const long long n = static_cast<long long>(skeleton.points.size()) + 1;
    std::vector<int> facesAt(skeleton.points.size(), 0);
    for (std::size_t f = 0; f < skeleton.faces.size(); ++f) {
        const std::vector<int>& c = skeleton.faces[f].corners;
        for (std::size_t k = 0; k < c.size(); ++k) {
            edgeAt[c[k] * n + c[(k + 1) % c.size()]] = {static_cast<int>(f), static_cast<int>(k)};
            ++facesAt[c[k]];
        }
    }
    struct Move {
        int from, to;
    };
    std::vector<Move> moves;
    gable.assign(skeleton.faces.size(), false);
    for (std::size_t f = 0; f < skeleton.faces.size(); ++f) {
        const std::vector<int>& c = skeleton.faces[f].corners;
        if (c.size() != 3)
            continue;
        const int a = c[0], b = c[1], p = c[2];
        const SkeletonPoint &A = skeleton.points[a], &B = skeleton.points[b], &Pp = skeleton.points[p];
        // An apex on the outline (distance 0), or one shared by other than three faces, is left as
        // a hip end.
        if (!(Pp.distance > 0) || facesAt[p] != 3)
            continue;
        // The triangle runs a→b→p, and its neighbours hold the same edges reversed. So the face
        // holding a→p lies beside its p–a side, and the face holding p→b lies beside its b–p side.
        const auto left = edgeAt.find(a * n + p), right = edgeAt.find(p * n + b);
        if (left == edgeAt.end() || right == edgeAt.end())
            continue;
        const std::vector<int>& l = skeleton.faces[left->second.first].corners;
        const std::vector<int>& r = skeleton.faces[right->second.first].corners;
        // In the left face q follows p, and in the right face it precedes p. Both must name the
        // same point for p–q to be the ridge the two faces share.
        const int q = l[(left->second.second + 2) % l.size()];
        if (q != r[(right->second.second + r.size() - 1) % r.size()])
            continue;
        const SkeletonPoint& Q = skeleton.points[q];
        if (std::fabs(Q.distance - Pp.distance) > 1e-9 * (1 + Pp.distance))
            continue;  // not level: a hip end it stays
        // Where the line from q through p crosses the edge's line: a + s (b - a).
        const double ex = B.x - A.x, ez = B.z - A.z, rx = Pp.x - Q.x, rz = Pp.z - Q.z;
        const double denominator = rx * ez - rz * ex;
        // A ridge parallel to the edge never crosses it.
        if (denominator == 0)
            continue;
        // Solves a + s(b − a) = q + t(p − q) by crossing with p − q. For example, take a 10 × 6
        // rectangle with its ridge from (3, 3) to (7, 3): for the end edge from (0, 6) to (0, 0),
        // s = 0.5, and p moves to (0, 3).
        const double s = ((Q.x - A.x) * rz - (Q.z - A.z) * rx) / -denominator;
        if (!(s > 1e-6 && s < 1 - 1e-6))
            continue;
        // Moves wait until every face is tested, so the lookups above still see the original
        // indices. The new point keeps p's distance, and with it the ridge's height.
        moves.push_back({p, static_cast<int>(skeleton.points.size())});
        skeleton.points.push_back({A.x + s * ex, A.z + s * ez, Pp.distance});
        gable[f] = true;
    }
    for (const Move& m : moves)
        for (SkeletonFace& face : skeleton.faces)
            std::replace(face.corners.begin(), face.corners.end(), m.from, m.to);
}

bool convexWithoutHoles(const FootprintPolygon& outline)
{
    if (!outline.holes.empty())
        return false;
    const FootprintRing& r = outline.outer;
    // Any right turn, a negative cross in the counter-clockwise plan, makes the ring non-convex;
    // straight corners pass.
    for (std::size_t i = 0; i < r.size(); ++i)
        if (cross(plane(r[i]), plane(r[(i + 1) % r.size()]), plane(r[(i + 2) % r.size()])) < 0)
            return false;
    return true;
}

double polygonTwiceArea(const FootprintPolygon& polygon)
{
    auto ringArea = [](const FootprintRing& ring) {
        std::vector<P2> p;
        for (const FootprintPoint& q : ring)
            p.push_back(plane(q));
        return twiceArea(p);
    };
    // Sums signed ring areas, so a hole reduces the total only when it is wound opposite to the
    // outer ring.
    double sum = ringArea(polygon.outer);
    for (const FootprintRing& hole : polygon.holes)
        sum += ringArea(hole);
    return sum;
}

// Hip and gable from the skeleton; "" when made, else why not.
std::string skeletonRoof(const FootprintPolygon& outline, bool gables, RoofMaker& maker)
{
    StraightSkeleton skeleton;
    std::string why = straightSkeleton(outline, skeleton);
    if (!why.empty())
        return why;
    std::vector<bool> gable;
    if (gables)
        makeGables(skeleton, gable);
    double covered = 0;
    std::vector<int> triangles;
    for (std::size_t f = 0; f < skeleton.faces.size(); ++f) {
        const std::vector<int>& c = skeleton.faces[f].corners;
        auto at = [&](int i) {
            const SkeletonPoint& p = skeleton.points[i];
            return maker.at(p.x, p.z, p.distance);
        };
        // A gable face stands upright over its edge, so it has no plan area to clip or count and
        // is made as one triangle.
        if (gables && gable[f]) {
            maker.triangle(at(c[0]), at(c[1]), at(c[2]), ROOF_FACE_GABLE);
            maker.nextFace();
            continue;
        }
        std::vector<P2> polygon;
        for (int i : c)
            polygon.push_back({skeleton.points[i].x, -skeleton.points[i].z});
        triangles.clear();
        // Each face is checked for crossings before clipping, and clipEars can still fail on it.
        if (!simple(polygon) || !clipEars(polygon, triangles))
            return "a face of its roof is not simple";
        // Twice each triangle's plan area. The total must match the outline's, within a relative
        // 1e-6, for the faces to cover it.
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
            covered += cross(polygon[triangles[t]], polygon[triangles[t + 1]], polygon[triangles[t + 2]]);
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
            maker.triangle(at(c[triangles[t]]), at(c[triangles[t + 1]]), at(c[triangles[t + 2]]), ROOF_FACE_SLOPE);
        maker.nextFace();
    }
    const double area = polygonTwiceArea(outline);
    if (!(std::fabs(covered - area) <= 1e-6 * area))
        return "the faces of its roof do not cover its outline";
    maker.undersideOfSlopes();
    return "";
}

std::string pyramidRoof(const FootprintPolygon& outline, RoofMaker& maker)
{
    const FootprintRing& r = outline.outer;
    // The centroid of the area.
    double cx = 0, cz = 0, twice = 0;
    // The polygon centroid: w is twice the signed area of the triangle origin–a–b in the plan, and
    // the w-weighted sums of the edge ends equal 3·twice·centroid.
    for (std::size_t i = 0; i < r.size(); ++i) {
        const FootprintPoint &a = r[i], &b = r[(i + 1) % r.size()];
        const double w = a.x * (-b.z) - (-a.z) * b.x;
        twice += w;
        cx += (a.x + b.x) * w;
        cz += (a.z + b.z) * w;
    }
    // This also fails on NaN and on a clockwise ring.
    if (!(twice > 0))
        return "its outline has no area";
    cx /= 3 * twice;
    cz /= 3 * twice;
    double farthest = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const FootprintPoint &a = r[i], &b = r[(i + 1) % r.size()];
        const double length = std::hypot(b.x - a.x, b.z - a.z);
        // Distance from the centroid to each edge's line; the farthest one sets the apex, so faces
        // over nearer edges are steeper. For a 10 × 6 rectangle the distances are 5 and 3, and the
        // long sides rise by slope·5/3 per metre.
        farthest = std::max(farthest, std::fabs(cross(plane(a), plane(b), {cx, -cz})) / length);
    }
    const RoofPoint apex = maker.at(cx, cz, farthest);
    for (std::size_t i = 0; i < r.size(); ++i) {
        const FootprintPoint &a = r[i], &b = r[(i + 1) % r.size()];
        // One triangle and one face for each edge, from its ends at distance 0 up to the apex.
        maker.triangle(maker.at(a.x, a.z, 0), maker.at(b.x, b.z, 0), apex, ROOF_FACE_SLOPE);
        maker.nextFace();
    }
    maker.undersideOfSlopes();
    return "";
}

std::string shedRoof(const FootprintPolygon& outline, double slope, double lowZ, Roof& roof)
{
    std::vector<FootprintPoint> points;
    std::vector<int> triangles;
    std::string why = triangulatePolygon(outline, points, triangles);
    if (!why.empty())
        return why;
    // Height is 0 on the line z = lowZ and rises northwards, towards smaller z. With slope 0.5, a
    // point 4 m north of lowZ is at height 2, and overhang points south of lowZ come out below 0.
    auto height = [&](const FootprintPoint& p) { return slope * (lowZ - p.z); };
    double lowest = height(points[0]);
    for (const FootprintPoint& p : points)
        lowest = std::min(lowest, height(p));
    // Heights are computed here, so the maker's own slope and base play no part.
    RoofMaker maker(roof, 0, 0);
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const FootprintPoint &a = points[triangles[t]], &b = points[triangles[t + 1]], &c = points[triangles[t + 2]];
        maker.triangle({a.x, height(a), a.z}, {b.x, height(b), b.z}, {c.x, height(c), c.z}, ROOF_FACE_SLOPE);
    }
    maker.nextFace();
    // Walls round every ring, from the lowest height up to the plane: seen
    // from outside a ring's edge a b runs right to left at the bottom.
    auto walls = [&](const FootprintRing& ring) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const FootprintPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
            const RoofPoint a0{a.x, lowest, a.z}, b0{b.x, lowest, b.z}, a1{a.x, height(a), a.z},
                b1{b.x, height(b), b.z};
            // Each wall quad a0 b0 b1 a1 is split in two. A half is skipped when its top corner
            // sits at the bottom height, since it would have no area.
            if (b1.y > lowest)
                maker.triangle(a0, b0, b1, ROOF_FACE_GABLE);
            if (a1.y > lowest)
                maker.triangle(a0, b1, a1, ROOF_FACE_GABLE);
            maker.nextFace();
        }
    };
    walls(outline.outer);
    for (const FootprintRing& hole : outline.holes)
        walls(hole);
    // The shed's floor, at the lowest height, facing down.
    maker.flatTriangles(points, triangles, lowest, ROOF_FACE_EAVE);
    return "";
}

// Every point a finite number within ROOF_REACH of the origin.
bool withinReach(const FootprintPolygon& polygon)
{
    auto near = [](const FootprintRing& ring) {
        for (const FootprintPoint& p : ring)
            if (!(std::fabs(p.x) <= ROOF_REACH && std::fabs(p.z) <= ROOF_REACH))
                return false;
        return true;
    };
    return near(polygon.outer) && std::all_of(polygon.holes.begin(), polygon.holes.end(), near);
}

// The flat roof of the outline, cleaned or as it came when it cannot be.
void flatRoof(const FootprintPolygon& outline, Roof& roof)
{
    roof.kind = ROOF_FLAT;
    // Clearing drops any triangles a failed builder left behind, since makeRoof calls this after
    // such failures.
    roof.triangles.clear();
    if (!withinReach(outline))
        return;
    std::vector<FootprintPoint> points;
    std::vector<int> triangles;
    // An outline that cannot be triangulated leaves a flat roof with no triangles.
    if (!triangulatePolygon(outline, points, triangles).empty())
        return;
    RoofMaker maker(roof, 0, 0);
    maker.flatTriangles(points, triangles, 0, ROOF_FACE_FLAT);
}

}  // namespace

std::string roofOutline(const FootprintPolygon& polygon, FootprintPolygon& out)
{
    if (!withinReach(polygon))
        return "its outline lies farther than " + std::to_string(static_cast<long>(ROOF_REACH)) + " m out";
    out = polygon;
    snapRing(out.outer);
    for (FootprintRing& hole : out.holes)
        snapRing(hole);
    std::string why = preparePolygon(out);
    if (!why.empty())
        return why;
    // Checked after preparePolygon, on the snapped and prepared rings.
    if (nearlyTouches(out))
        return "edges of its outline nearly touch";
    return "";
}

Roof makeRoof(const FootprintPolygon& footprint, RoofKind kind, double angle, double overhang)
{
    Roof roof;
    roof.kind = kind;
    // The angle is clamped to (0, 89]. Anything not above 0, NaN included, becomes 0.
    angle = angle > 0 ? std::min(angle, 89.0) : 0.0;
    // A negative, NaN or infinite overhang becomes 0.
    overhang = overhang > 0 && std::isfinite(overhang) ? overhang : 0.0;
    const double slope = std::tan(angle * 3.14159265358979323846 / 180);
    if (!(slope > 0))
        kind = roof.kind = ROOF_FLAT;  // slopes at no angle lie on their underside

    FootprintPolygon outline;
    std::string why = roofOutline(footprint, outline);
    double lowZ = -HUGE_VAL;  // the shed's low side: the greatest z of the outline before its overhang
    for (const FootprintPoint& p : outline.outer)
        lowZ = std::max(lowZ, p.z);
    // The grown outline goes through the same reach test, snapping and checks as the footprint
    // did.
    if (why.empty() && overhang > 0) {
        FootprintPolygon grown;
        why = offsetPolygon(outline, overhang, grown);
        if (why.empty())
            why = roofOutline(grown, outline);
    }
    if (why.empty()) {
        // Skeleton distances are measured from the grown outline, so the base puts the footprint's
        // own edge, at distance overhang, at height 0. For example, 45° and a 0.5 m overhang give
        // a base of −0.5, with the eaves 0.5 m below.
        RoofMaker maker(roof, slope, -overhang * slope);
        switch (kind) {
        case ROOF_PYRAMID:
            // A pyramid needs a convex ring without holes; any other outline gets a hip roof and
            // its kind changes to match.
            if (convexWithoutHoles(outline)) {
                why = pyramidRoof(outline, maker);
                break;
            }
            roof.kind = ROOF_HIP;
            why = skeletonRoof(outline, false, maker);
            break;
        case ROOF_HIP:
        case ROOF_GABLE:
            why = skeletonRoof(outline, kind == ROOF_GABLE, maker);
            break;
        case ROOF_SHED:
            // The shed takes its heights from lowZ and slope, not from the maker's base.
            why = shedRoof(outline, slope, lowZ, roof);
            break;
        case ROOF_FLAT:
            flatRoof(outline, roof);
            break;
        }
    }
    // Any failure falls back to a flat roof of the footprint as given, with no snapping or
    // overhang. The reason stays in failure even when that flat roof cannot be made either.
    if (!why.empty()) {
        roof.failure = why;
        flatRoof(footprint, roof);
    }
    return roof;
}

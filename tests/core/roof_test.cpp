// Roofs on any outline: hip roofs by the straight skeleton (every point at
// tan(angle) times its distance from the outline), gables, sheds, pyramids,
// overhangs, and a flat roof with the reason where a roof cannot be made.
#include "footprints/roof.h"
#include "footprints/straight_skeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds a FootprintRing from a brace list of points, so the shapes below can write their corners
// inline.
FootprintRing ring(std::initializer_list<FootprintPoint> points)
{
    return FootprintRing(points);
}

// Each arm 8 m wide; corners in any turn (the roof turns them).
const FootprintPolygon L_SHAPE{ring({{0, 0}, {20, 0}, {20, 8}, {8, 8}, {8, 20}, {0, 20}}), {}};
// A 24 by 16 block with a notch 8 wide cut from z = 6 up to z = 16, leaving two arms 8 m wide on a
// base 6 m deep; its area is 384 - 80 = 304.
const FootprintPolygon U_SHAPE{ring({{0, 0}, {24, 0}, {24, 16}, {16, 16}, {16, 6}, {8, 6}, {8, 16}, {0, 16}}), {}};
// A 20 by 20 square with an 8 by 8 hole in its middle, so a ring 6 m wide runs all round and the
// area is 400 - 64 = 336.
const FootprintPolygon COURTYARD{ring({{0, 0}, {20, 0}, {20, 20}, {0, 20}}), {ring({{6, 6}, {14, 6}, {14, 14}, {6, 14}})}};
// At 45 degrees its hip roof rises to a level ridge 5 m up, between (5, 5) and (15, 5), so a gable
// has two ridge ends to stand up.
const FootprintPolygon RECTANGLE{ring({{0, 0}, {20, 0}, {20, 10}, {0, 10}}), {}};

// The numbers each roof is checked against: area for the slopes seen from above, and perimeter and
// corners for the grown outline of an overhang.
struct Shape {
    const char* name;
    const FootprintPolygon* polygon;
    double area;       // of the footprint
    double perimeter;  // of every ring
    // L: 5 convex and 1 reflex give 4; U: 6 convex and 2 reflex give 4; courtyard: 4 outer minus 4
    // of the hole give 0.
    int corners;       // convex minus reflex corners of the outer ring, less those of the holes
    // Compared with the count of distinct gable faces a gable roof makes.
    int ridgeEnds;     // hip ends that a gable makes vertical
};
// Perimeters add every edge of every ring, e.g. L: 20 + 8 + 12 + 12 + 8 + 20 = 80, courtyard: 80
// outer plus 32 of the hole.
const Shape SHAPES[] = {
    {"L", &L_SHAPE, 20 * 8 + 8 * 12, 80, 4, 2},
    {"U", &U_SHAPE, 24 * 16 - 8 * 10, 24 + 16 + 8 + 10 + 8 + 10 + 8 + 16, 4, 2},
    {"courtyard", &COURTYARD, 400 - 64, 80 + 32, 0, 0},
    {"rectangle", &RECTANGLE, 200, 60, 4, 2},
};

// Degrees to radians before the tangent, so 45 gives 1 and the hip height then equals the distance
// from the outline.
double tanDegrees(double angle)
{
    return std::tan(angle * 3.14159265358979323846 / 180);
}

// Projects the point onto the segment and clamps the parameter to [0, 1], so past either end the
// distance is to that endpoint: (5, 3) to (0,0)-(10,0) gives 3, (-3, 4) clamps to t = 0 and gives
// 5.
double segmentDistance(double x, double z, const FootprintPoint& a, const FootprintPoint& b)
{
    const double dx = b.x - a.x, dz = b.z - a.z;
    const double t = std::clamp(((x - a.x) * dx + (z - a.z) * dz) / (dx * dx + dz * dz), 0.0, 1.0);
    return std::hypot(x - a.x - t * dx, z - a.z - t * dz);
}

// The least distance to any edge of the outer ring or of a hole; the modulo closes each ring with
// its last-to-first edge. This is the horizontal distance a hip slope's height is measured
// against.
double outlineDistance(const FootprintPolygon& polygon, double x, double z)
{
    // Starts at HUGE_VAL so the first edge always replaces it.
    double nearest = HUGE_VAL;
    auto ringDistance = [&](const FootprintRing& r) {
        for (std::size_t i = 0; i < r.size(); ++i)
            nearest = std::min(nearest, segmentDistance(x, z, r[i], r[(i + 1) % r.size()]));
    };
    ringDistance(polygon.outer);
    for (const FootprintRing& hole : polygon.holes)
        ringDistance(hole);
    return nearest;
}

struct Normal {
    double x, y, z;
};

// Cross product of the edges from corner 0; its length is twice the triangle's area and its y is
// twice the area seen from above, signed by the corner order. Example: (0,0,0), (0,0,1), (1,0,0)
// give y = +1, facing up.
Normal twiceAreaVector(const RoofTriangle& t)
{
    const RoofPoint &a = t.corner[0], &b = t.corner[1], &c = t.corner[2];
    const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// The area the roof's triangles of a kind cover seen from above (up-facing
// ones count plus, down-facing minus).
double areaFromAbove(const Roof& roof, RoofFaceKind kind)
{
    // Each triangle adds its signed area from above, so slopes covering the footprint once sum to
    // its area and an underside to minus it.
    double sum = 0;
    for (const RoofTriangle& t : roof.triangles)
        if (t.kind == kind)
            sum += twiceAreaVector(t).y / 2;
    return sum;
}

// Counts distinct face numbers, not triangles: a face split into many triangles counts once.
int facesOf(const Roof& roof, RoofFaceKind kind)
{
    std::set<int> faces;
    for (const RoofTriangle& t : roof.triangles)
        if (t.kind == kind)
            faces.insert(t.face);
    return static_cast<int>(faces.size());
}

// Two triangles with the same three corners (in any order) facing opposite ways.
bool coincidentOpposite(const Roof& roof)
{
    // Keyed by the three corners sorted, so one triangle given in any corner order lands in one
    // bucket; the key compares doubles exactly, so only identical corners match.
    std::map<std::vector<double>, std::vector<Normal>> byPlace;
    for (const RoofTriangle& t : roof.triangles) {
        std::vector<std::vector<double>> corners;
        for (const RoofPoint& p : t.corner)
            corners.push_back({p.x, p.y, p.z});
        std::sort(corners.begin(), corners.end());
        std::vector<double> key;
        for (const auto& c : corners)
            key.insert(key.end(), c.begin(), c.end());
        byPlace[key].push_back(twiceAreaVector(t));
    }
    // A negative dot product of two normals in one bucket means the same triangle faces both ways,
    // as a slope and an underside lying on each other would.
    for (const auto& [place, normals] : byPlace)
        for (std::size_t i = 0; i < normals.size(); ++i)
            for (std::size_t j = i + 1; j < normals.size(); ++j)
                if (normals[i].x * normals[j].x + normals[i].y * normals[j].y + normals[i].z * normals[j].z < 0)
                    return true;
    // No bucket holds two triangles facing opposite ways.
    return false;
}

// Every triangle of every face of the roof lies in one plane with the
// face's others.
bool facesArePlanar(const Roof& roof)
{
    // Gathers the triangles by face number.
    std::map<int, std::vector<const RoofTriangle*>> faces;
    for (const RoofTriangle& t : roof.triangles)
        faces[t.face].push_back(&t);
    for (const auto& [face, triangles] : faces) {
        // The face's plane is taken from its first triangle: its normal and its corner 0.
        const Normal n = twiceAreaVector(*triangles[0]);
        // The dot product below is the distance from the plane times this length, so the test
        // against 1e-6 * length allows 1e-6 m.
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        const RoofPoint& o = triangles[0]->corner[0];
        // Every corner of every triangle of the face must lie on that plane, the first triangle's
        // own included.
        for (const RoofTriangle* t : triangles)
            for (const RoofPoint& p : t->corner)
                if (std::fabs((p.x - o.x) * n.x + (p.y - o.y) * n.y + (p.z - o.z) * n.z) > 1e-6 * length)
                    return false;
    }
    return true;
}

}  // namespace

// Example: the rectangle at 45 degrees has its ridge point (5, 5) 5 m from the nearest edges, so
// it must stand 5 m high; at 30 degrees, 5 tan 30 ≈ 2.89.
TEST(Roofs, hipRoofStandsEveryPointAtTheAnglesTangentTimesItsDistanceFromTheOutline)
{
    for (const Shape& shape : SHAPES)
        for (double angle : {30.0, 45.0}) {
            SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(angle));
            const Roof roof = makeRoof(*shape.polygon, ROOF_HIP, angle, 0);
            // ASSERT, so a roof that could not be made stops here rather than failing on every
            // triangle.
            ASSERT_EQ(roof.failure, "");
            EXPECT_EQ(roof.kind, ROOF_HIP);
            for (const RoofTriangle& t : roof.triangles) {
                // Only slopes are held to the height rule; the eaves lie at 0.
                if (t.kind != ROOF_FACE_SLOPE)
                    continue;
                EXPECT_GT(twiceAreaVector(t).y, 0) << "a slope faces up";
                for (const RoofPoint& p : t.corner)
                    EXPECT_NEAR(p.y, tanDegrees(angle) * outlineDistance(*shape.polygon, p.x, p.z), 1e-9)
                        << "at " << p.x << ", " << p.z;
            }
            // The slopes cover the footprint once from above, the underside once from below.
            EXPECT_NEAR(areaFromAbove(roof, ROOF_FACE_SLOPE), shape.area, 1e-9);
            // The underside faces down, so seen from above it counts minus the footprint.
            EXPECT_NEAR(areaFromAbove(roof, ROOF_FACE_EAVE), -shape.area, 1e-9);
            // With no overhang the underside lies exactly at the footprint's level.
            for (const RoofTriangle& t : roof.triangles) {
                if (t.kind == ROOF_FACE_EAVE) {
                    for (const RoofPoint& p : t.corner)
                        EXPECT_EQ(p.y, 0);
                }
            }
            // A hip roof has no upright ends.
            EXPECT_EQ(facesOf(roof, ROOF_FACE_GABLE), 0);
            EXPECT_TRUE(facesArePlanar(roof));
            // No slope lies on its own underside.
            EXPECT_FALSE(coincidentOpposite(roof));
        }
}

// The hip roof at the same angle gives the ridge height the gable must keep.
TEST(Roofs, gableRoofMakesEachLevelRidgesHipEndAVerticalGableAndStillCoversTheOutline)
{
    for (const Shape& shape : SHAPES) {
        SCOPED_TRACE(shape.name);
        const Roof hip = makeRoof(*shape.polygon, ROOF_HIP, 40, 0);
        const Roof roof = makeRoof(*shape.polygon, ROOF_GABLE, 40, 0);
        ASSERT_EQ(roof.failure, "");
        EXPECT_EQ(facesOf(roof, ROOF_FACE_GABLE), shape.ridgeEnds);
        // Highest corner of any triangle of each roof.
        double ridge = 0, hipRidge = 0;
        for (const RoofTriangle& t : hip.triangles)
            for (const RoofPoint& p : t.corner)
                hipRidge = std::max(hipRidge, p.y);
        for (const RoofTriangle& t : roof.triangles) {
            for (const RoofPoint& p : t.corner)
                ridge = std::max(ridge, p.y);
            // Only gable ends are checked further.
            if (t.kind != ROOF_FACE_GABLE)
                continue;
            // A y of exactly 0 means the triangle's plane is vertical.
            const Normal n = twiceAreaVector(t);
            EXPECT_EQ(n.y, 0) << "a gable end stands upright";
            // ...on the outline, facing out of it.
            const RoofPoint& top = t.corner[2];
            // Corner 2 is taken as the gable's top and must lie on the outline.
            EXPECT_NEAR(outlineDistance(*shape.polygon, top.x, top.z), 0, 1e-9);
            // Normalised, so the step below is one metre along the gable's horizontal normal.
            const double length = std::hypot(n.x, n.z);
            EXPECT_NEAR(outlineDistance(*shape.polygon, top.x + n.x / length, top.z + n.z / length), 1, 1e-9)
                << "outward";
        }
        // Compared exactly: turning hip ends into gables must not change the ridge height.
        EXPECT_EQ(ridge, hipRidge) << "the ridges stay as high";
        EXPECT_NEAR(areaFromAbove(roof, ROOF_FACE_SLOPE), shape.area, 1e-9);
        EXPECT_TRUE(facesArePlanar(roof));
        EXPECT_FALSE(coincidentOpposite(roof));
    }
}

// An overhang of d grows the outline by d and drops the eaves so the slope plane carries on past
// the walls.
TEST(Roofs, overhangMovesTheOutlineOutAndLowersTheEavesSoSlopesRunThroughTheOldOutline)
{
    // d = 0.5 m at 30 degrees: the eaves drop to -0.5 tan 30 ≈ -0.289.
    const double d = 0.5, angle = 30, t = tanDegrees(angle);
    for (const Shape& shape : SHAPES)
        for (RoofKind kind : {ROOF_HIP, ROOF_GABLE}) {
            SCOPED_TRACE(std::string(shape.name) + (kind == ROOF_HIP ? " hip" : " gable"));
            const Roof roof = makeRoof(*shape.polygon, kind, angle, d);
            ASSERT_EQ(roof.failure, "");
            // A mitred offset of a polygon with right angles adds its
            // perimeter times d and a d by d square per convex corner, less
            // one per reflex corner.
            const double grown = shape.area + shape.perimeter * d + shape.corners * d * d;
            // Looser tolerance than without an overhang, as the offset corners are computed.
            EXPECT_NEAR(areaFromAbove(roof, ROOF_FACE_SLOPE), grown, 1e-6);
            double lowest = HUGE_VAL;
            for (const RoofTriangle& tr : roof.triangles)
                for (const RoofPoint& p : tr.corner)
                    lowest = std::min(lowest, p.y);
            // The lowest corner of the whole roof is the new eave.
            EXPECT_NEAR(lowest, -d * t, 1e-9);
            // Only hip slopes follow the distance rule everywhere.
            if (kind == ROOF_HIP)
                for (const RoofTriangle& tr : roof.triangles)
                    if (tr.kind == ROOF_FACE_SLOPE)
                        for (const RoofPoint& p : tr.corner) {
                            // Inside the old outline by its distance; outside, the new eave.
                            const double inside = outlineDistance(*shape.polygon, p.x, p.z);
                            // Corners at or above 0 lie inside the old outline and stand at their
                            // distance times the tangent; corners below it must be on the lowered
                            // eave.
                            EXPECT_NEAR(p.y, p.y >= 0 ? inside * t : -d * t, 1e-6);
                        }
            EXPECT_FALSE(coincidentOpposite(roof));
        }
}

// One shape loop checks shed and flat roofs; pyramids and zero angles follow on fixed outlines.
TEST(Roofs, shedPyramidAndFlatOnAnyOutline)
{
    // Example: on the rectangle, greatest z is 10, so a corner at z = 0 stands 10 tan 20 ≈ 3.64.
    const double t = tanDegrees(20);
    // Shed: one plane falling towards +z, y = 0 along the greatest z, walls up to it.
    for (const Shape& shape : SHAPES) {
        SCOPED_TRACE(shape.name);
        const Roof shed = makeRoof(*shape.polygon, ROOF_SHED, 20, 0);
        ASSERT_EQ(shed.failure, "");
        // The shed's low edge is at the outer ring's greatest z.
        double greatestZ = -HUGE_VAL;
        for (const FootprintPoint& p : shape.polygon->outer)
            greatestZ = std::max(greatestZ, p.z);
        for (const RoofTriangle& tr : shed.triangles) {
            if (tr.kind == ROOF_FACE_SLOPE) {
                for (const RoofPoint& p : tr.corner)
                    EXPECT_NEAR(p.y, t * (greatestZ - p.z), 1e-9);
            } else if (tr.kind == ROOF_FACE_GABLE) {
                // The walls up to a shed's slope are counted as gable faces and must stand
                // upright.
                EXPECT_NEAR(twiceAreaVector(tr).y, 0, 1e-9);
            }
        }
        EXPECT_NEAR(areaFromAbove(shed, ROOF_FACE_SLOPE), shape.area, 1e-9);
        EXPECT_NEAR(areaFromAbove(shed, ROOF_FACE_EAVE), -shape.area, 1e-9);
        EXPECT_TRUE(facesArePlanar(shed));
        EXPECT_FALSE(coincidentOpposite(shed));

        // A flat roof is made for every shape, with no failure.
        const Roof flat = makeRoof(*shape.polygon, ROOF_FLAT, 20, 0);
        EXPECT_EQ(flat.failure, "");
        EXPECT_NEAR(areaFromAbove(flat, ROOF_FACE_FLAT), shape.area, 1e-9);
        // A flat roof has no separate underside face.
        EXPECT_EQ(facesOf(flat, ROOF_FACE_EAVE), 0) << "one face where it lies";
        for (const RoofTriangle& tr : flat.triangles)
            for (const RoofPoint& p : tr.corner)
                EXPECT_EQ(p.y, 0);
    }
    // A pyramid on a convex outline: one apex; on a concave one or round a courtyard: the hip.
    const FootprintPolygon pentagon{ring({{0, 0}, {10, 0}, {12, 6}, {5, 10}, {-2, 6}}), {}};
    // The pentagon is convex, so a pyramid can be made: one slope per edge, five in all.
    const Roof pyramid = makeRoof(pentagon, ROOF_PYRAMID, 45, 0);
    EXPECT_EQ(pyramid.kind, ROOF_PYRAMID);
    EXPECT_EQ(facesOf(pyramid, ROOF_FACE_SLOPE), 5);
    // Corner 2 of each slope triangle is taken as its apex; a single distinct point means all five
    // meet there.
    std::set<std::vector<double>> tops;
    for (const RoofTriangle& tr : pyramid.triangles)
        if (tr.kind == ROOF_FACE_SLOPE)
            tops.insert({tr.corner[2].x, tr.corner[2].y, tr.corner[2].z});
    EXPECT_EQ(tops.size(), 1u);
    // Neither the L nor the courtyard has a single apex, so a hip roof is made instead, with no
    // failure.
    for (const FootprintPolygon* concave : {&L_SHAPE, &COURTYARD}) {
        const Roof roof = makeRoof(*concave, ROOF_PYRAMID, 45, 0);
        EXPECT_EQ(roof.kind, ROOF_HIP);
        EXPECT_EQ(roof.failure, "");
    }
    // At no angle every kind is flat, with no underside on its top.
    for (RoofKind kind : {ROOF_HIP, ROOF_GABLE, ROOF_SHED, ROOF_PYRAMID}) {
        // An angle of 0 gives every kind a flat roof.
        const Roof roof = makeRoof(U_SHAPE, kind, 0, 0);
        EXPECT_EQ(roof.kind, ROOF_FLAT);
        // Checks that the flat roof made this way has no underside lying under its top.
        EXPECT_FALSE(coincidentOpposite(roof));
    }
}

// Each case must come back flat with its reason; triangles are made only where a flat roof still
// can be.
TEST(Roofs, anOutlineNoRoofCanBeMadeOfGetsAFlatRoofAndTheReason)
{
    // One point more than MAX_SKELETON_POINTS, spread evenly on a circle of radius 1000.
    FootprintRing many;
    for (std::size_t i = 0; i < MAX_SKELETON_POINTS + 1; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / (MAX_SKELETON_POINTS + 1);
        many.push_back({1000 * std::cos(a), 1000 * std::sin(a)});
    }
    const struct {
        const char* name;
        FootprintPolygon polygon;
        const char* reason;
        // False only for the bow tie, whose crossing outline has no area to cover.
        bool flat;  // a flat roof can still be made of it
    } cases[] = {
        {"a courtyard a millimetre from the wall", {ring({{0, 0}, {20, 0}, {20, 20}, {0, 20}}), {ring({{6, 0.001}, {14, 0.001}, {14, 8}, {6, 8}})}},
         "edges of its outline nearly touch", true},
        {"a bow tie", {ring({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), {}}, "its outline crosses itself", false},
        {"too many points", {many, {}}, "its outline has more than 4000 points", true},
    };
    // Hip and gable both fall back the same way.
    for (const auto& c : cases)
        for (RoofKind kind : {ROOF_HIP, ROOF_GABLE}) {
            SCOPED_TRACE(c.name);
            const Roof roof = makeRoof(c.polygon, kind, 30, 0);
            EXPECT_EQ(roof.failure, c.reason);
            EXPECT_EQ(roof.kind, ROOF_FLAT);
            // No triangles exactly when no flat roof can be made either.
            EXPECT_EQ(roof.triangles.empty(), !c.flat);
            // Whatever is made is flat.
            for (const RoofTriangle& t : roof.triangles)
                EXPECT_EQ(t.kind, ROOF_FACE_FLAT);
        }
}

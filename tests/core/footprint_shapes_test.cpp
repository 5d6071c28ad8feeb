// Shapes on footprints: a lot carries its outline, Extrude makes it a mass,
// Comp gives its walls, top and bottom, Lot.* reads what the lot says, on
// an L, a U and a square with a courtyard, turned and moved off the origin.
#include "engine/city.h"
#include "engine/derivation.h"
#include "engine_fixtures.h"
#include "scene/component_frame.h"
#include "scene/component_mesh.h"
#include "scene/outline_mesh.h"

#include <cmath>
#include <string>
#include <vector>

using FootprintShapes = EngineTest;

namespace {

using Plan = std::vector<std::vector<std::array<double, 2>>>;  // rings in (east, north): outer, then holes

struct Shape {
    const char* name;
    Plan rings;
    double area;
    int walls;
};

const Shape SHAPES[] = {
    {"L", {{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 8}, {0, 8}}}, 56, 6},
    {"U", {{{0, 0}, {12, 0}, {12, 8}, {8, 8}, {8, 3}, {4, 3}, {4, 8}, {0, 8}}}, 76, 8},
    {"courtyard", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}}, 84, 8},
};

// The plan turned by 25 degrees and moved, in the program's (x, z = -north).
Footprint footprintOf(const Plan& rings, long number = 0)
{
    const double a = 25 * M_PI / 180, c = std::cos(a), s = std::sin(a);
    Footprint footprint;
    footprint.number = number;
    OutlinePolygon& polygon = footprint.polygons.emplace_back();
    for (std::size_t r = 0; r < rings.size(); ++r) {
        OutlineRing ring;
        for (const auto& p : rings[r])
            ring.push_back({300 + c * p[0] - s * p[1], -(-120 + s * p[0] + c * p[1])});
        (r == 0 ? polygon.outer : polygon.holes.emplace_back()) = ring;
    }
    return footprint;
}

bool insideRing(const OutlineRing& ring, double x, double z)
{
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        if ((ring[i].z > z) != (ring[j].z > z) &&
            x < (ring[j].x - ring[i].x) * (z - ring[i].z) / (ring[j].z - ring[i].z) + ring[i].x)
            inside = !inside;
    return inside;
}

bool insideFootprint(const Footprint& footprint, double x, double z)
{
    for (const OutlinePolygon& polygon : footprint.polygons) {
        bool in = insideRing(polygon.outer, x, z);
        for (const OutlineRing& hole : polygon.holes)
            in = in && !insideRing(hole, x, z);
        if (in)
            return true;
    }
    return false;
}

std::vector<BuildingComponent> grow(const std::string& text, const BuildingComponent& lot)
{
    Parsed p(text);
    EXPECT_EQ(p.status, PARSE_OK) << text << "\n" << p.output;
    return derive(p.grammar, lot);
}

std::vector<BuildingComponent> named(const std::vector<BuildingComponent>& components, const char* symbol)
{
    std::vector<BuildingComponent> found;
    for (const BuildingComponent& c : components)
        if (c.texturedSymbol == symbol)
            found.push_back(c);
    return found;
}

// The triangles of a component's mesh in the world.
std::vector<std::array<std::array<double, 3>, 3>> worldTriangles(const BuildingComponent& c)
{
    std::vector<std::array<std::array<double, 3>, 3>> triangles;
    const ComponentMesh* mesh = meshOf(c);
    if (!mesh)
        return triangles;
    const MeshFit fit = meshFit(c, *mesh);
    const ComponentFrame frame(c);
    for (const MeshPart& part : mesh->parts)
        for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3) {
            std::array<std::array<double, 3>, 3> t;
            for (int k = 0; k < 3; ++k) {
                float local[3];
                fitPoint(fit, part.vertices[part.indices[i + k]].position, local);
                const double l[3] = {local[0], local[1], local[2]};
                frame.toWorld(l, t[k].data());
            }
            triangles.push_back(t);
        }
    return triangles;
}

// Area seen from above, and the y of the normal's direction (+1 up, -1 down).
double upArea(const std::array<std::array<double, 3>, 3>& t)
{
    // Counter-clockwise seen from above is a positive sum in (x, -z).
    return ((t[1][0] - t[0][0]) * -(t[2][2] - t[0][2]) - -(t[1][2] - t[0][2]) * (t[2][0] - t[0][0])) / 2;
}

}  // namespace

// Ear clipping covers each outline exactly once: the triangles, all turned
// counter-clockwise seen from above, add up to the outline's area.
TEST_F(FootprintShapes, TrianglesCoverTheOutlineSeenFromAbove)
{
    for (const Shape& shape : SHAPES) {
        const Footprint footprint = footprintOf(shape.rings);
        EXPECT_NEAR(outlineArea(footprint.polygons), shape.area, 1e-9) << shape.name;
        std::vector<OutlinePoint> points;
        for (const OutlinePolygon& polygon : footprint.polygons) {
            points.insert(points.end(), polygon.outer.begin(), polygon.outer.end());
            for (const OutlineRing& hole : polygon.holes)
                points.insert(points.end(), hole.begin(), hole.end());
        }
        const std::vector<uint32_t> triangles = triangulateOutline(footprint.polygons);
        ASSERT_EQ(triangles.size() % 3, 0u);
        double area = 0;
        for (std::size_t t = 0; t < triangles.size(); t += 3) {
            std::array<std::array<double, 3>, 3> corners;
            for (int k = 0; k < 3; ++k)
                corners[k] = {points.at(triangles[t + k]).x, 0, points.at(triangles[t + k]).z};
            const double a = upArea(corners);
            EXPECT_GT(a, 0) << shape.name << " triangle " << t / 3;
            area += a;
            const double cx = (corners[0][0] + corners[1][0] + corners[2][0]) / 3;
            const double cz = (corners[0][2] + corners[1][2] + corners[2][2]) / 3;
            EXPECT_TRUE(insideFootprint(footprint, cx, cz)) << shape.name << " triangle " << t / 3;
        }
        EXPECT_NEAR(area, shape.area, 1e-6) << shape.name;
    }
}

// One wall per edge where edges turn sharply: each a flat box as long as
// its edge, as high as the mass, facing out of the building (into the
// courtyard for a hole's), numbered 0 to count - 1, the front the longest.
TEST_F(FootprintShapes, CompMakesOneWallPerRunFacingOut)
{
    for (const Shape& shape : SHAPES) {
        const Footprint footprint = footprintOf(shape.rings);
        const std::vector<BuildingComponent> walls =
            named(grow("1: lot -> Extrude(7) Comp(front: front, side: wall)\n"
                       "2: wall -> Texture(wall.bmp)\n3: front -> Texture(front.bmp)\nend\n",
                       footprintLot(footprint, false)),
                  "wall");
        const std::vector<BuildingComponent> fronts = named(
            grow("1: lot -> Extrude(7) Comp(front: front, side: wall)\n2: wall -> Texture(wall.bmp)\n"
                 "3: front -> Texture(front.bmp)\nend\n",
                 footprintLot(footprint, false)),
            "front");
        ASSERT_EQ(fronts.size(), 1u) << shape.name;
        ASSERT_EQ(static_cast<int>(walls.size()) + 1, shape.walls) << shape.name;
        std::vector<BuildingComponent> all = walls;
        all.push_back(fronts[0]);
        std::vector<int> indices;
        double perimeter = 0;
        for (const BuildingComponent& w : all) {
            EXPECT_EQ(w.splitCount, shape.walls) << shape.name;
            indices.push_back(w.splitIndex);
            EXPECT_EQ(w.size[2], 0) << shape.name;
            EXPECT_FLOAT_EQ(w.size[1], 7) << shape.name;
            EXPECT_EQ(w.mesh, NO_MESH);
            EXPECT_FALSE(w.outline);
            EXPECT_LE(w.size[0], fronts[0].size[0]) << shape.name << ": the front is the longest wall";
            perimeter += w.size[0];
            const ComponentFrame frame(w);
            const double middle[3] = {w.size[0] / 2.0, w.size[1] / 2.0, 0};
            double at[3];
            frame.toWorld(middle, at);
            const float out[3] = {0, 0, 1};
            float normal[3];
            frame.turn(out, normal);
            EXPECT_NEAR(normal[1], 0, 1e-6);
            EXPECT_FALSE(insideFootprint(footprint, at[0] + 0.1 * normal[0], at[2] + 0.1 * normal[2]))
                << shape.name << " wall " << w.splitIndex << " faces in";
            EXPECT_TRUE(insideFootprint(footprint, at[0] - 0.1 * normal[0], at[2] - 0.1 * normal[2]))
                << shape.name << " wall " << w.splitIndex << " is not on the outline";
        }
        std::sort(indices.begin(), indices.end());
        for (int k = 0; k < shape.walls; ++k)
            EXPECT_EQ(indices[k], k) << shape.name;
        EXPECT_EQ(fronts[0].splitIndex, 0) << shape.name;
        double outline = 0;
        for (const auto& ring : shape.rings)
            for (std::size_t i = 0; i < ring.size(); ++i)
                outline += std::hypot(ring[(i + 1) % ring.size()][0] - ring[i][0],
                                      ring[(i + 1) % ring.size()][1] - ring[i][1]);
        EXPECT_NEAR(perimeter, outline, 1e-3) << shape.name;
    }
}

// Edges that bend by a few degrees are one wall; a real corner is two.
TEST_F(FootprintShapes, SlightBendsMakeOneWall)
{
    const struct {
        double bend;  // how far the middle of the long side stands out
        int walls;
    } cases[] = {{0.2, 4}, {3, 5}};
    for (const auto& c : cases) {
        const Footprint footprint = footprintOf({{{0, 0}, {10, -c.bend}, {20, 0}, {20, 6}, {0, 6}}});
        const std::vector<BuildingComponent> walls =
            named(grow("1: lot -> Extrude(3) Comp(side: wall)\n2: wall -> Texture(wall.bmp)\nend\n",
                       footprintLot(footprint, false)),
                  "wall");
        EXPECT_EQ(static_cast<int>(walls.size()), c.walls) << "bend " << c.bend;
    }
}

// Top and bottom are the outline's triangles at the mass's top and foot,
// facing up and down, as large as the outline; the extruded mass itself is
// its walls and both of those.
TEST_F(FootprintShapes, TopAndBottomAreTheOutline)
{
    for (const Shape& shape : SHAPES) {
        const Footprint footprint = footprintOf(shape.rings);
        const std::vector<BuildingComponent> made =
            grow("1: lot -> Translate(0, 2, 0) [ Extrude(9) Texture(mass.bmp) ] Extrude(9) Comp(top: top, bottom: bottom)\n"
                 "2: top -> Texture(top.bmp)\n3: bottom -> Texture(bottom.bmp)\nend\n",
                 footprintLot(footprint, false));
        const struct {
            const char* symbol;
            double y, sign;
        } caps[] = {{"top", 11, 1}, {"bottom", 2, -1}};
        for (const auto& cap : caps) {
            const std::vector<BuildingComponent> found = named(made, cap.symbol);
            ASSERT_EQ(found.size(), 1u) << shape.name << " " << cap.symbol;
            double area = 0;
            for (const auto& t : worldTriangles(found[0])) {
                for (const auto& corner : t)
                    EXPECT_NEAR(corner[1], cap.y, 1e-4) << shape.name << " " << cap.symbol;
                const double a = upArea(t) * cap.sign;
                EXPECT_GT(a, 0) << shape.name << " " << cap.symbol << " faces the wrong way";
                area += a;
            }
            EXPECT_NEAR(area, shape.area, 1e-2) << shape.name << " " << cap.symbol;
        }
        const std::vector<BuildingComponent> mass = named(made, "lot");
        ASSERT_EQ(mass.size(), 1u);
        double up = 0, down = 0;
        for (const auto& t : worldTriangles(mass[0])) {
            const double a = upArea(t);
            (a > 0 ? up : down) += a;
        }
        EXPECT_NEAR(up, shape.area, 1e-2) << shape.name;
        EXPECT_NEAR(down, -shape.area, 1e-2) << shape.name;
    }
}

// A split along y keeps the outline (storeys of the mass); one across it,
// a resize across it and a roof leave a plain box.
TEST_F(FootprintShapes, OnlyWhatKeepsTheFootprintKeepsTheOutline)
{
    const BuildingComponent lot = footprintLot(footprintOf(SHAPES[0].rings), false);
    ASSERT_TRUE(lot.outline);
    const struct {
        const char* actions;
        bool outline;
        bool mesh;  // drawn as a mesh: the extruded outline, or its roof
    } cases[] = {
        {"Extrude(9) Subdiv(Y, 3, 1^) { part | part }", true, true},
        {"Extrude(9) Repeat(Y, 3) { part }", true, true},
        {"Extrude(9) Translate(1, 2, 3) RY(10) Replace(part)", true, true},
        {"Extrude(9) Size(1^, 4, 1^) Replace(part)", true, true},
        {"Extrude(9) Subdiv(X, 3, 1^) { part | part }", false, false},
        {"Extrude(9) Repeat(Z, 3) { part }", false, false},
        {"Extrude(9) Size(5, 1^, 1^) Replace(part)", false, false},
        {"Extrude(9) Roof(hip, 30) { part }", false, true},
        {"Extrude(9) Comp(side: part)", false, false},
    };
    for (const auto& c : cases) {
        const std::vector<BuildingComponent> made =
            grow(std::string("1: lot -> ") + c.actions + "\n2: part -> Texture(a.bmp)\nend\n", lot);
        const std::vector<BuildingComponent> parts = named(made, "part");
        ASSERT_FALSE(parts.empty()) << c.actions;
        for (const BuildingComponent& part : parts) {
            EXPECT_EQ(static_cast<bool>(part.outline), c.outline) << c.actions;
            if (part.shape == SHAPE_BOX) {
                EXPECT_EQ(part.mesh != NO_MESH, c.mesh) << c.actions;
            }
        }
    }
    // On a grid lot Extrude is the box's height.
    const std::vector<BuildingComponent> box = grow("1: lot -> Extrude(6) Texture(a.bmp)\nend\n", makeLot(0, 0, 0));
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].size[1], 6);
    EXPECT_EQ(box[0].mesh, NO_MESH);
}

// Lot.* reads the footprint's tags, its area and number; a grid lot's tags
// are 0, its area the 20 by 20 of its box and its index its place in the
// grid; on every thread count alike.
TEST_F(FootprintShapes, LotVariablesSayWhatTheLotIs)
{
    loadGrammarText(
        "1: lot -> Translate(Lot.height, Lot.levels, Lot.minHeight) Size(Lot.area, 1, Lot.index) Texture(a.bmp)\nend\n");
    ASSERT_GT(loadedGrammar.ruleCount, 0);
    Footprint footprint = footprintOf(SHAPES[2].rings, 41);
    footprint.height = 12.5;
    footprint.levels = 4;
    footprint.minHeight = 2;
    for (int threads : {1, 2}) {
        std::vector<Building> made;
        LotStream stream(loadedGrammar, 7, defaultDerivationState(), threads, 2,
                         [&](Building& b) { made.push_back(b); });
        stream.add(footprint);
        stream.add(3, 1, 13);
        stream.finish();
        ASSERT_EQ(made.size(), 2u);
        const BuildingComponent& f = made[0].components.at(0);
        const BuildingComponent lot = footprintLot(footprint, false);
        EXPECT_FLOAT_EQ(f.position[0] - lot.position[0], 12.5f) << threads;
        EXPECT_FLOAT_EQ(f.position[1], 4) << threads;
        EXPECT_FLOAT_EQ(f.position[2] - lot.position[2], 2) << threads;
        EXPECT_FLOAT_EQ(f.size[0], 84) << threads;
        EXPECT_FLOAT_EQ(f.size[2], 41) << threads;
        const BuildingComponent& g = made[1].components.at(0);
        const BuildingComponent grid = cityLot(3, 1, false);
        EXPECT_EQ(g.position[0], grid.position[0]) << threads;
        EXPECT_EQ(g.position[1], 0) << threads;
        EXPECT_FLOAT_EQ(g.size[0], 400) << threads;
        EXPECT_FLOAT_EQ(g.size[2], 13) << threads;
    }
}

namespace {

double outlineDistance(const Footprint& footprint, double x, double z)
{
    double nearest = HUGE_VAL;
    auto ringDistance = [&](const OutlineRing& r) {
        for (std::size_t i = 0; i < r.size(); ++i) {
            const OutlinePoint &a = r[i], &b = r[(i + 1) % r.size()];
            const double dx = b.x - a.x, dz = b.z - a.z;
            const double t = std::clamp(((x - a.x) * dx + (z - a.z) * dz) / (dx * dx + dz * dz), 0.0, 1.0);
            nearest = std::min(nearest, std::hypot(x - a.x - t * dx, z - a.z - t * dz));
        }
    };
    for (const OutlinePolygon& polygon : footprint.polygons) {
        ringDistance(polygon.outer);
        for (const OutlineRing& hole : polygon.holes)
            ringDistance(hole);
    }
    return nearest;
}

}  // namespace

// Roof on an extruded outline: the outline's hip roof on its top, in the
// world every corner of its slopes tan(angle) times its distance from the
// outline above the walls, covering the outline once; a rectangle keeps the
// box's roof of old.
TEST_F(FootprintShapes, RoofOnAnOutlineIsTheOutlinesRoofOnItsTop)
{
    const double t30 = std::tan(30 * M_PI / 180);
    for (const Shape& shape : SHAPES) {
        const Footprint footprint = footprintOf(shape.rings);
        const std::vector<BuildingComponent> made =
            grow("1: lot -> Extrude(6) Roof(hip, 30) { roof }\n2: roof -> Texture(roof.bmp)\nend\n",
                 footprintLot(footprint, false));
        const std::vector<BuildingComponent> roofs = named(made, "roof");
        ASSERT_EQ(roofs.size(), 1u) << shape.name;
        EXPECT_NE(roofs[0].mesh, NO_MESH) << shape.name;
        double up = 0, down = 0;
        for (const auto& t : worldTriangles(roofs[0])) {
            const double a = upArea(t);
            (a > 0 ? up : down) += a;
            for (const auto& p : t) {
                EXPECT_GE(p[1], 6 - 1e-4) << shape.name;
                if (a > 0)
                    EXPECT_NEAR(p[1] - 6, t30 * outlineDistance(footprint, p[0], p[2]), 1e-3) << shape.name;
            }
        }
        EXPECT_NEAR(up, shape.area, 1e-3) << shape.name;
        EXPECT_NEAR(down, -shape.area, 1e-3) << shape.name << ": the underside";
    }
    const Footprint rectangle = footprintOf({{{0, 0}, {12, 0}, {12, 7}, {0, 7}}});
    const std::vector<BuildingComponent> made =
        grow("1: lot -> Extrude(6) Roof(hip, 30)\nend\n", footprintLot(rectangle, false));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].shape, SHAPE_HIP_ROOF);
    EXPECT_EQ(made[0].mesh, NO_MESH);
    EXPECT_NEAR(made[0].size[1], 3.5 * t30, 1e-5);
}

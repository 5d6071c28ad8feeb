// Comp's faces by name, RepeatFit, Scope.index and Scope.count, and Roof:
// what each makes, against values worked out by hand.
#include "scene/box_geometry.h"
#include "engine/derivation.h"
#include "engine_fixtures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using BuildingWords = EngineTest;

namespace {

// The components a grammar makes from a lot, as the derivation finishes them.
std::vector<BuildingComponent> grow(const std::string& text, BuildingComponent lot = makeLot(0, 0, 0))
{
    Parsed p(text);
    EXPECT_EQ(p.status, PARSE_OK) << text << "\n" << p.output;
    return derive(p.grammar, lot);
}

// A point of the component's box in the world: Rz Ry Rx (position + p).
std::vector<float> world(const BuildingComponent& c, const float p[3])
{
    double v[3] = {c.position[0] + p[0], c.position[1] + p[1], c.position[2] + p[2]};
    for (int axis : {0, 1, 2}) {
        const double a = c.rotation[axis] * 3.14159265358979 / 180, s = std::sin(a), k = std::cos(a);
        const int i = (axis + 1) % 3, j = (axis + 2) % 3;
        const double vi = v[i], vj = v[j];
        v[i] = k * vi - s * vj;
        v[j] = s * vi + k * vj;
    }
    return {float(v[0]), float(v[1]), float(v[2])};
}

void expectNear(const std::vector<float>& actual, std::initializer_list<float> expected, const std::string& what)
{
    int k = 0;
    for (float e : expected)
        EXPECT_NEAR(actual[k++], e, 1e-4) << what << " axis " << k - 1;
}

}  // namespace

// The scope (1, 2, 3) + (4, 6, 8): each face's middle lies on the box's face,
// its own z (the normal) points out of the box, and it spans the face.
TEST_F(BuildingWords, CompFacesLieOnTheScopeAndFaceOutwards)
{
    const struct {
        const char* selector;
        std::initializer_list<float> middle, normal;
        float width, height;
    } cases[] = {
        {"front", {3, 5, 11}, {0, 0, 1}, 4, 6},  {"back", {3, 5, 3}, {0, 0, -1}, 4, 6},
        {"right", {5, 5, 7}, {1, 0, 0}, 8, 6},   {"left", {1, 5, 7}, {-1, 0, 0}, 8, 6},
        {"top", {3, 8, 7}, {0, 1, 0}, 4, 8},     {"bottom", {3, 2, 7}, {0, -1, 0}, 4, 8},
    };
    BuildingComponent scope = box(1, 2, 3, 4, 6, 8, "lot");
    for (const auto& c : cases) {
        const std::vector<BuildingComponent> made =
            grow(std::string("1: lot -> Comp(") + c.selector + ": f) end", scope);
        ASSERT_EQ(made.size(), 1u) << c.selector;
        const BuildingComponent& f = made[0];
        EXPECT_EQ(f.symbol, "f");
        EXPECT_FLOAT_EQ(f.size[0], c.width) << c.selector;
        EXPECT_FLOAT_EQ(f.size[1], c.height) << c.selector;
        EXPECT_EQ(f.size[2], 0.0f) << c.selector;
        const float middle[3] = {f.size[0] / 2, f.size[1] / 2, 0}, origin[3] = {0, 0, 0}, out[3] = {0, 0, 1};
        expectNear(world(f, middle), c.middle, std::string(c.selector) + " middle");
        std::vector<float> tip = world(f, out), base = world(f, origin);
        expectNear({tip[0] - base[0], tip[1] - base[1], tip[2] - base[2]}, c.normal,
                   std::string(c.selector) + " normal");
    }
}

TEST_F(BuildingWords, CompSelectorsNameTheirFacesInOrder)
{
    const struct {
        const char* comp;
        const char* symbols;  // in the order the derivation finishes them: the last made first
    } cases[] = {
        {"Comp(front: f, side: s, top: t)", "t s s s f"},  // each face by the first selector that names it
        {"Comp(side: a | b | c | d)", "d c b a"},        // front, back, right, left
        {"Comp(front: door, side: a | b | c | d)", "d c b door"},
        {"Comp(all: x)", "x x x x x x"},
        {"Comp(top: roof, all: empty)", "roof"},
        {"Comp(all: empty, top: roof)", ""},
        {"Comp(side: s, front: f)", "s s s s"},
        {"Comp(bottom: b, front: empty)", "b"},
    };
    for (const auto& c : cases) {
        std::string symbols;
        for (const BuildingComponent& f : grow(std::string("1: lot -> Size(4, 6, 8) ") + c.comp + " end"))
            symbols += (symbols.empty() ? "" : " ") + f.symbol.str();
        EXPECT_EQ(symbols, c.symbols) << c.comp;
    }
    // Faces of a turned scope stay on it: the right face of a box turned 90
    // degrees about y faces -z.
    BuildingComponent turned = box(0, 0, 0, 4, 6, 8, "lot");
    turned.rotation[1] = 90;
    const std::vector<BuildingComponent> made = grow("1: lot -> Comp(right: r) end", turned);
    ASSERT_EQ(made.size(), 1u);
    const float origin[3] = {0, 0, 0}, out[3] = {0, 0, 1};
    std::vector<float> tip = world(made[0], out), base = world(made[0], origin);
    expectNear({tip[0] - base[0], tip[1] - base[1], tip[2] - base[2]}, {0, 0, -1}, "turned right face");
}

TEST_F(BuildingWords, RepeatFitStretchesWholeTilesToTheExtent)
{
    const struct {
        float extent, tile;
        int count;
        float size;
    } cases[] = {
        {10, 3, 3, 10.0f / 3}, {9, 3, 3, 3}, {0.9f, 0.3f, 3, 0.3f},  // 0.9 / 0.3 is 2.9999998 in float
        {2, 3, 1, 2},          // not one whole tile: one, squeezed
        {7, 7, 1, 7},          {20, 2.5f, 8, 2.5f},
        {0, 3, 0, 0},          {10, 0, 0, 0},        {10, -1, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string text = "1: lot -> Size(" + std::to_string(c.extent) + ", 1, 1) RepeatFit(X, "
            + std::to_string(c.tile) + ") { t } end";
        std::vector<BuildingComponent> tiles = grow(text);
        ASSERT_EQ(int(tiles.size()), c.count) << text;
        for (int i = 0; i < c.count; ++i) {
            const BuildingComponent& t = tiles[size_t(c.count - 1 - i)];  // the last tile is finished first
            EXPECT_NEAR(t.size[0], c.size, 1e-5) << text << " tile " << i;
            EXPECT_NEAR(t.position[0], c.size * float(i), 1e-5) << text << " tile " << i;
            EXPECT_EQ(t.splitIndex, i);
            EXPECT_EQ(t.splitCount, c.count);
        }
    }
}

// Scope.index and Scope.count inside Repeat, RepeatFit and Subdiv, read by
// requirements to alternate: window, pillar, window, ... and a door last.
TEST_F(BuildingWords, IndexAndCountOfTheSplitAreReadByRequirements)
{
    const char* rules =
        "2: t : Scope.index = Scope.count - 1 -> Replace(door)\n"
        "3: t : Scope.index < Scope.count - 1 && floor(Scope.index / 2) * 2 = Scope.index -> Replace(window)\n"
        "4: t : Scope.index < Scope.count - 1 && floor(Scope.index / 2) * 2 ! Scope.index -> Replace(pillar)\n"
        "end";
    const struct {
        const char* split;
        const char* symbols;  // left to right
    } cases[] = {
        {"RepeatFit(X, 3) { t }", "window pillar window pillar window door"},    // 20 / 3: six tiles
        {"Repeat(X, 3) { t }", "window pillar window pillar window pillar door"}, // seven, the last a sliver
        {"Subdiv(X, 1^, 2, 1^) { t | t | t }", "window pillar door"},
        {"Subdiv(X, 1^, 2, 1^) { t | empty | t }", "window door"},
    };
    for (const auto& c : cases) {
        std::vector<BuildingComponent> parts = grow(std::string("1: lot -> ") + c.split + "\n" + rules);
        std::sort(parts.begin(), parts.end(),
                  [](const BuildingComponent& a, const BuildingComponent& b) { return a.position[0] < b.position[0]; });
        std::string symbols;
        for (const BuildingComponent& p : parts)
            symbols += (symbols.empty() ? "" : " ") + p.symbol.str();
        EXPECT_EQ(symbols, c.symbols) << c.split;
    }
    // A grammar that assigns Scope.index itself keeps it as its own variable.
    std::vector<BuildingComponent> own =
        grow("1: lot -> Assign(Scope.index, 7) Repeat(X, 10) { t } 2: t : Scope.index = 7 -> Replace(seven) end");
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].symbol, "seven");
    EXPECT_EQ(own[1].symbol, "seven");
}

// Roofs on a house 15 wide, 6 high and 10 deep at (2, 0, 3): the box each
// makes (its height from the angle by hand) and the slopes of its faces.
TEST_F(BuildingWords, RoofHeightsAndSlopesFollowTheAngle)
{
    const float t30 = 0.57735027f, t20 = 0.36397023f;
    const struct {
        const char* roof;
        ComponentShape shape;
        float position[3], size[3];
        float slope;  // degrees from the horizontal of every sloped face
        int slopes, walls;
    } cases[] = {
        {"Roof(gable, 30)", SHAPE_GABLE_ROOF, {2, 6, 3}, {15, 5 * t30, 10}, 30, 2, 2},
        {"Roof(hip, 30)", SHAPE_HIP_ROOF, {2, 6, 3}, {15, 5 * t30, 10}, 30, 4, 0},
        {"Roof(shed, 20)", SHAPE_SHED_ROOF, {2, 6, 3}, {15, 10 * t20, 10}, 20, 1, 3},
        {"Roof(pyramid, 45)", SHAPE_PYRAMID_ROOF, {2, 6, 3}, {15, 7.5f, 10}, -1, 4, 0},
        // The eaves reach 0.5 further on every side and 0.5 tan 45 lower.
        {"Roof(gable, 45, 0.5)", SHAPE_GABLE_ROOF, {1.5f, 5.5f, 2.5f}, {16, 5.5f, 11}, 45, 2, 2},
        {"Roof(hip, 30, 1)", SHAPE_HIP_ROOF, {1, 6 - t30, 2}, {17, 6 * t30, 12}, 30, 4, 0},
        // Flat: the top face widened by the overhang, whatever the angle.
        {"Roof(flat, 30, 0.5)", SHAPE_BOX, {1.5f, 6, 2.5f}, {16, 0, 11}, 0, 1, 0},
    };
    for (const auto& c : cases) {
        std::vector<BuildingComponent> made =
            grow(std::string("1: lot -> Size(15, 6, 10) ") + c.roof + " end", box(2, 0, 3, 20, 0, 20, "lot"));
        ASSERT_EQ(made.size(), 1u) << c.roof;
        const BuildingComponent& r = made[0];
        EXPECT_EQ(r.symbol, "finished") << c.roof;
        EXPECT_EQ(r.shape, c.shape) << c.roof;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(r.position[k], c.position[k], 1e-5) << c.roof << " position " << k;
            EXPECT_NEAR(r.size[k], c.size[k], 1e-5) << c.roof << " size " << k;
        }
        const float bounds[6] = {0, 0, 0, 20, 20, 20};
        BoxVertex v[BOX_VERTICES];
        boxVertices(r, bounds, v);
        int slopes = 0, walls = 0, bottoms = 0;
        for (int f = 0; f < BOX_FACES; ++f) {
            if (!boxFaceHasArea(r, f))
                continue;
            const float* n = v[f * FACE_VERTICES].normal;
            EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5) << c.roof;
            if (n[1] < -0.9999f) {
                ++bottoms;
            } else if (std::fabs(n[1]) < 1e-6f) {
                ++walls;
            } else {
                ++slopes;
                if (c.slope > 0) {
                    EXPECT_NEAR(std::acos(n[1]) * 180 / 3.14159265f, c.slope, 1e-3) << c.roof << " face " << f;
                }
            }
        }
        EXPECT_EQ(bottoms, 1) << c.roof;
        EXPECT_EQ(slopes, c.slopes) << c.roof;
        EXPECT_EQ(walls, c.walls) << c.roof;
    }
}

// An angle outside 0 to 89 degrees is made at the nearer bound, one that is
// no number at 0, and the derivation says once how many roofs it mended.
TEST_F(BuildingWords, RoofAnglesOutsideZeroTo89AreMadeAtTheNearerBound)
{
    const float steepest = 5 * std::tan(89 * 3.14159265358979f / 180);
    const struct {
        std::vector<std::string> angles;  // of the roofs made, one after another
        float height;                     // of the last roof
        int mended;
    } cases[] = {
        {{"95"}, steepest, 1},  {{"90"}, steepest, 1}, {{"89"}, steepest, 0},       {{"Scope.sx * 10"}, steepest, 1},
        {{"-10"}, 0, 1},        {{"0"}, 0, 0},         {{"sqrt(-1)"}, 0, 1},         {{"45"}, 5, 0},
        {{"90", "95", "30"}, 5 * 0.57735027f, 2},
    };
    for (const auto& c : cases) {
        std::string roofs;
        for (const std::string& angle : c.angles)
            roofs += "Roof(gable, " + angle + ") ";
        Parsed p("1: lot -> Size(15, 6, 10) " + roofs + "end");
        testing::internal::CaptureStdout();
        const std::vector<BuildingComponent> made = derive(p.grammar, makeLot(0, 0, 0));
        const std::string notes = testing::internal::GetCapturedStdout();
        ASSERT_FALSE(made.empty()) << roofs;
        EXPECT_NEAR(made[0].size[1], c.height, c.height * 1e-4f) << roofs;
        EXPECT_EQ(notes, c.mended ? "Roof's angle was outside 0 to 89 degrees " + std::to_string(c.mended)
                                        + " times: those roofs were made at the nearer bound\n"
                                  : "")
            << roofs;
    }
}

TEST_F(BuildingWords, RoofSuccessorGetsTheRoofsScope)
{
    std::vector<BuildingComponent> made = grow(
        "1: lot -> Size(8, 3, 8) Roof(pyramid, 45) { cap }\n"
        "2: cap : Scope.sy = 4 && Scope.py = 3 -> Texture(roof.bmp) end");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].symbol, "terminal");
    EXPECT_EQ(made[0].texture, "roof.bmp");
    EXPECT_EQ(made[0].shape, SHAPE_PYRAMID_ROOF);  // Texture keeps the shape; a split would make boxes
    std::vector<BuildingComponent> split =
        grow("1: lot -> Size(8, 3, 8) Roof(gable, 30) { r } 2: r -> Subdiv(X, 1^, 1^) { a | b } end");
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0].shape, SHAPE_BOX);
    EXPECT_TRUE(grow("1: lot -> Roof(hip, 30) { empty } end").empty());
}

// Component boxes as meshes: world positions by the scope convention,
// outward normals, the window's texture coordinates, only faces with area,
// and the grouping by lot, symbol and texture that the writers follow.
#include "scene/component_frame.h"
#include "export/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

BuildingComponent box(float x, float y, float z, float sx, float sy, float sz,
                      const char* symbol = "terminal", const char* texture = "brick.bmp")
{
    BuildingComponent c;
    c.symbol = symbol;
    c.position[0] = x, c.position[1] = y, c.position[2] = z;
    c.size[0] = sx, c.size[1] = sy, c.size[2] = sz;
    c.texture = texture;
    return c;
}

struct Range {
    float low[3] = {1e30f, 1e30f, 1e30f};
    float high[3] = {-1e30f, -1e30f, -1e30f};
};

Range rangeOf(const LotMesh& mesh)
{
    Range r;
    for (const SymbolMesh& s : mesh.symbols)
        for (const MeshPrimitive& p : s.primitives)
            for (std::size_t v = 0; v < p.vertexCount(); ++v)
                for (int k = 0; k < 3; ++k) {
                    r.low[k] = std::min(r.low[k], p.positions[v * 3 + k]);
                    r.high[k] = std::max(r.high[k], p.positions[v * 3 + k]);
                }
    return r;
}

// Every quad: its normal is the unit normal of its counter-clockwise
// winding and points away from the centre of the box it belongs to.
void expectOutwardNormals(const MeshPrimitive& p, const float centre[3])
{
    for (std::size_t q = 0; q < p.quadCount(); ++q) {
        const float* a = &p.positions[q * 12];
        const float* b = a + 3;
        const float* c = a + 6;
        double u[3], w[3], n[3], away[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = b[k] - a[k];
            w[k] = c[k] - a[k];
            away[k] = (a[k] + c[k]) / 2.0 - centre[k];
        }
        n[0] = u[1] * w[2] - u[2] * w[1];
        n[1] = u[2] * w[0] - u[0] * w[2];
        n[2] = u[0] * w[1] - u[1] * w[0];
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        double outward = 0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(p.normals[q * 12 + k], n[k] / length, 1e-5) << "quad " << q;
            outward += n[k] * away[k];
        }
        EXPECT_GT(outward, 0) << "quad " << q << " faces inwards";
    }
}

TEST(MeshTest, RotatedBoxLiesWhereTheScopeConventionPutsIt)
{
    // Rz * Ry * Rx * (position + p): (1, 2, 3) + (4, 5, 6) turned 90 degrees
    // about y covers x 3..9, y 2..7, z -5..-1.
    BuildingComponent c = box(1, 2, 3, 4, 5, 6);
    c.rotation[1] = 90;
    const LotMesh mesh = buildLotMesh(Building({c}));
    ASSERT_EQ(mesh.quadCount(), 6u);
    const Range r = rangeOf(mesh);
    const float low[3] = {3, 2, -5}, high[3] = {9, 7, -1};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.low[k], low[k]) << "axis " << k << ": quarter turns are exact";
        EXPECT_EQ(r.high[k], high[k]) << "axis " << k;
    }
    const float centre[3] = {6, 4.5f, -3};
    expectOutwardNormals(mesh.symbols[0].primitives[0], centre);
}

TEST(MeshTest, NormalsFaceOutwardsUnderAnyTurn)
{
    BuildingComponent c = box(2, 1, -3, 3, 2, 5);
    c.rotation[0] = 17, c.rotation[1] = -40, c.rotation[2] = 123;
    const LotMesh mesh = buildLotMesh(Building({c}));
    ASSERT_EQ(mesh.quadCount(), 6u);
    // The centre of the box: the frame's image of its local centre.
    const ComponentFrame frame(c);
    const float middle[3] = {1.5f, 1, 2.5f};
    float centre[3];
    frame.toWorld(middle, centre);
    expectOutwardNormals(mesh.symbols[0].primitives[0], centre);
}

TEST(MeshTest, OnlyFacesWithAreaAreKept)
{
    // A component flat along one axis is one double-sided face whose normal
    // is that axis's +1: Comp's side faces have +z out of the mass.
    struct Case {
        float size[3];
        std::size_t quads;
        float normal[3];  // of a flat component's one face
        const char* what;
    } cases[] = {
        {{4, 5, 6}, 6, {}, "a box has six faces"},
        {{4, 5, 0}, 1, {0, 0, 1}, "a facade of depth 0 is its front face alone"},
        {{0, 5, 6}, 1, {1, 0, 0}, "flat across x: its right face"},
        {{4, 0, 6}, 1, {0, 1, 0}, "flat across y: its top face"},
        {{4, 0, 0}, 0, {}, "a line has no face"},
        {{0, 0, 0}, 0, {}, "nor has a point"},
    };
    for (const Case& k : cases) {
        const LotMesh mesh = buildLotMesh(Building({box(1, 1, 1, k.size[0], k.size[1], k.size[2])}));
        EXPECT_EQ(mesh.quadCount(), k.quads) << k.what;
        EXPECT_EQ(mesh.componentCount, 1u) << k.what << ": the component still counts";
        if (k.quads == 0)
            continue;
        const MeshPrimitive& p = mesh.symbols[0].primitives[0];
        EXPECT_EQ(p.doubleSided, k.quads == 1) << k.what;
        if (k.quads != 1)
            continue;
        for (int v = 0; v < 4; ++v)
            for (int a = 0; a < 3; ++a)
                EXPECT_EQ(p.normals[v * 3 + a], k.normal[a]) << k.what << ", corner " << v;
    }

    // A side face as Comp makes it, turned half round: its one face still
    // looks out of the mass (to -z), wound counter-clockwise seen from there.
    BuildingComponent back = box(-4, 0, 0, 4, 5, 0);
    back.rotation[1] = 180;
    const LotMesh turned = buildLotMesh(Building({back}));
    ASSERT_EQ(turned.quadCount(), 1u);
    const float inside[3] = {2, 2.5f, 1};
    expectOutwardNormals(turned.symbols[0].primitives[0], inside);
}

TEST(MeshTest, FlatComponentUnderABoxIsLeftOut)
{
    // The top of a mass (flat, facing up) under a flat roof whose bottom
    // lies exactly on it, facing down; a sign lying on the roof's top faces
    // the same way as that top and stays.
    const BuildingComponent top = box(0, 10, 0, 15, 0, 10, "finished");
    const BuildingComponent roof = box(0, 10, 0, 15, 0.4f, 10, "roof");
    const BuildingComponent sign = box(0, 10.4f, 0, 15, 0, 10, "sign");
    const LotMesh mesh = buildLotMesh(Building({top, roof, sign}));
    EXPECT_EQ(mesh.componentCount, 3u);
    ASSERT_EQ(mesh.symbols.size(), 3u);
    EXPECT_TRUE(mesh.symbols[0].primitives.empty()) << "the covered top has no face";
    EXPECT_EQ(mesh.symbols[1].primitives[0].quadCount(), 6u) << "the roof stays closed";
    EXPECT_EQ(mesh.symbols[2].primitives[0].quadCount(), 1u);

    const LotMesh alone = buildLotMesh(Building({top, box(0, 10, 0, 14, 0.4f, 10)}));
    EXPECT_EQ(alone.symbols[0].primitives[0].quadCount(), 1u) << "a roof smaller than the top covers it in part";
}

TEST(MeshTest, TextureCoordinatesAreTheWindowsOwn)
{
    // Two walls side by side, x 0..10 and 10..20, 8 high: spread over the
    // building, the texture repeats four times across each extent.
    BuildingComponent left = box(0, 0, 0, 10, 8, 0);
    BuildingComponent right = box(10, 0, 0, 10, 8, 0);
    BuildingComponent plain = box(0, 0, 0, 10, 8, 0);
    plain.spanTexture = false;
    BoxVertex v[BOX_VERTICES];
    Building building({left, right, plain});
    constexpr int FRONT = 3 * FACE_VERTICES;  // the front face's corners

    boxVertices(right, building.bounds, v);
    EXPECT_EQ(v[FRONT].texCoord[0], 2);      // s from 4 * 10 / 20 ...
    EXPECT_EQ(v[FRONT + 1].texCoord[0], 4);  // ... to 4 * 20 / 20
    EXPECT_EQ(v[FRONT].texCoord[1], 0);      // t from 0 ...
    EXPECT_EQ(v[FRONT + 2].texCoord[1], 4);  // ... to 4 over the height

    boxVertices(plain, building.bounds, v);
    EXPECT_EQ(v[FRONT + 1].texCoord[0], 1) << "without spanTexture each face shows the image once";
    EXPECT_EQ(v[FRONT + 2].texCoord[1], 1);

    // A building flat along z spreads nothing across z: the coordinates stay
    // finite (0) for the faces of zero area that use them.
    boxVertices(left, building.bounds, v);
    for (const BoxVertex& corner : v)
        EXPECT_TRUE(std::isfinite(corner.texCoord[0]) && std::isfinite(corner.texCoord[1]));

    // The exported vertices carry exactly these coordinates.
    const LotMesh mesh = buildLotMesh(building);
    const std::vector<float>& st = mesh.symbols[0].primitives[0].texCoords;
    boxVertices(left, building.bounds, v);
    EXPECT_EQ(st[0], v[FRONT].texCoord[0]) << "a flat wall is its front face";
    EXPECT_EQ(st[1], v[FRONT].texCoord[1]);
    EXPECT_EQ(st[4], v[FRONT + 2].texCoord[0]);
    EXPECT_EQ(st[5], v[FRONT + 2].texCoord[1]);
}

TEST(MeshTest, LotGroupsComponentsBySymbolThenTexture)
{
    BuildingComponent window = box(0, 0, 0, 1, 1, 0, "terminal", "window.bmp");
    window.texturedSymbol = "window";
    BuildingComponent wallA = box(1, 0, 0, 1, 1, 0, "terminal", "plaster.bmp");
    wallA.texturedSymbol = "wall";
    BuildingComponent wallB = wallA;
    wallB.texture = "";  // the default texture, as the window draws it
    BuildingComponent roof = box(0, 1, 0, 2, 0, 1, "finished", "");
    BuildingComponent line = box(0, 0, 0, 1, 0, 0, "wall", "stone.bmp");

    Building building({window, wallA, roof, wallB, line});
    building.lot[0] = 4;
    building.lot[1] = 1;
    const LotMesh mesh = buildLotMesh(building);
    EXPECT_EQ(mesh.lot[0], 4);
    EXPECT_EQ(mesh.lot[1], 1);
    EXPECT_EQ(mesh.componentCount, 5u);
    ASSERT_EQ(mesh.symbols.size(), 3u);
    EXPECT_EQ(mesh.symbols[0].symbol, "window") << "a textured shape keeps its grammar name";
    EXPECT_EQ(mesh.symbols[1].symbol, "wall");
    EXPECT_EQ(mesh.symbols[2].symbol, "finished");
    EXPECT_EQ(mesh.symbols[1].componentCount, 3u) << "the line counts, though it has no face";
    ASSERT_EQ(mesh.symbols[1].primitives.size(), 2u) << "no primitive for the faceless line";
    EXPECT_EQ(mesh.symbols[1].primitives[0].texture, "plaster.bmp");
    EXPECT_EQ(mesh.symbols[1].primitives[1].texture, DEFAULT_TEXTURE);
    EXPECT_EQ(mesh.symbols[2].primitives[0].texture, DEFAULT_TEXTURE);

    // Every vertex names its component by its index in the lot.
    const MeshPrimitive& defaultWall = mesh.symbols[1].primitives[1];
    ASSERT_EQ(defaultWall.componentIds.size(), 4u);
    for (float id : defaultWall.componentIds)
        EXPECT_EQ(id, 3);
}

TEST(MeshTest, LotNames)
{
    const int city[2] = {2, 5}, lone[2] = {-1, -1};
    EXPECT_EQ(lotName(city), "lot_2_5");
    EXPECT_EQ(lotName(lone), "building");
}

}  // namespace

TEST(LotMesh, ComponentsThatAreNotFiniteNumbersAreLeftOutAndCounted)
{
    BuildingComponent lost = box(0, NAN, 0, 1, 1, 1), far = box(3e38f, 0, 0, 3e38f, 1, 1),
                      turned = box(0, 0, 0, 1, 1, 1);
    turned.rotation[1] = INFINITY;
    const LotMesh mesh = buildLotMesh(Building({lost, box(0, 0, 0, 2, 2, 2), far, turned}));
    EXPECT_EQ(mesh.componentCount, 1u);
    EXPECT_EQ(mesh.notFinite, 3u);
    ASSERT_EQ(mesh.symbols.size(), 1u);
    EXPECT_EQ(mesh.symbols[0].componentCount, 1u);
    const Range range = rangeOf(mesh);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(range.low[k], 0) << k;
        EXPECT_FLOAT_EQ(range.high[k], 2) << k;
    }
}

// A roof is exported as its faces, not as its box: the underside, and the
// slopes and ends of its type, each facing out of the roof.
TEST(MeshTest, RoofsAreTheirOwnFaces)
{
    for (ComponentShape shape : {SHAPE_GABLE_ROOF, SHAPE_HIP_ROOF, SHAPE_SHED_ROOF, SHAPE_PYRAMID_ROOF}) {
        BuildingComponent roof = box(1, 2, 3, 6, 2, 4);
        roof.shape = shape;
        const LotMesh mesh = buildLotMesh(Building({roof}));
        ASSERT_EQ(mesh.quadCount(), 5u) << "shape " << shape;
        const float centre[3] = {4, 2.2f, 5};  // inside every roof, low enough to be below each slope's middle
        expectOutwardNormals(mesh.symbols[0].primitives[0], centre);
        const Range range = rangeOf(mesh);
        const float low[3] = {1, 2, 3}, high[3] = {7, 4, 7};
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(range.low[k], low[k]) << "shape " << shape << " axis " << k;
            EXPECT_FLOAT_EQ(range.high[k], high[k]) << "shape " << shape << " axis " << k;
        }
    }
}

// Components that carry an asset mesh: glTF writes each mesh once and places
// it per component by its node's matrix; OBJ writes the placed triangles.
// Both put the mesh where the window draws it.
#include "scene/component_mesh.h"
#include "scene/mesh_geometry.h"
#include "scene/component_frame.h"
#include "export/mesh.h"
#include "export/scene_writer.h"

#include "tests/temp_file.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <array>
#include <sstream>

namespace {

// A wedge of two triangles with a texture of its own on one of them.
uint32_t wedgeMesh()
{
    ComponentMesh mesh;
    mesh.name = "wedge.obj";
    MeshPart stone, plain;
    stone.texture = "stone.bmp";
    stone.vertices = {{{0, 0, 0}, {0, 0, 1}, {0, 0}}, {{2, 0, 0}, {0, 0, 1}, {1, 0}}, {{0, 1, 0.5f}, {0, 0, 1}, {0, 1}}};
    stone.indices = {0, 1, 2};
    plain.vertices = {{{0, 0, 0}, {0, 1, 0}, {0, 0}}, {{0, 1, 0.5f}, {0, 1, 0}, {0, 1}}, {{2, 0, 0}, {0, 1, 0}, {1, 0}}};
    plain.indices = {0, 1, 2};
    mesh.parts = {stone, plain};
    mesh.finish();
    return addMesh(mesh);
}

BuildingComponent carrier(uint32_t mesh, float x, float turn)
{
    BuildingComponent c;
    c.symbol = "terminal";
    c.texturedSymbol = "window";
    c.texture = "plaster.bmp";
    c.mesh = mesh;
    c.position[0] = x;
    c.position[1] = 1;
    c.size[0] = 4, c.size[1] = 2, c.size[2] = 0;  // a facade: the wedge keeps its depth
    c.rotation[1] = turn;
    return c;
}

// Two lots: three carriers and a plain wall, then two carriers.
std::vector<Building> scene(uint32_t mesh)
{
    BuildingComponent wall = carrier(NO_MESH, 0, 0);
    wall.texturedSymbol = "wall";
    std::vector<Building> lots{Building({carrier(mesh, 0, 0), wall, carrier(mesh, 5, 90), carrier(mesh, 9, 30)}),
                               Building({carrier(mesh, 2, 180), carrier(mesh, 3, 0)})};
    lots[0].lot[0] = 0, lots[0].lot[1] = 0;
    lots[1].lot[0] = 0, lots[1].lot[1] = 1;
    return lots;
}

// Where the window draws a vertex of a carrier's mesh.
void drawnAt(const BuildingComponent& c, size_t vertex, float world[3])
{
    MeshGeometry geometry;
    meshGeometry(c, *meshOf(c), geometry);
    ComponentFrame(c).toWorld(geometry.vertices[vertex].position, world);
}

}  // namespace

TEST(AssetExport, GlbHoldsEachMeshOnceAndPlacesItPerComponent)
{
    TempFolder folder;
    const std::vector<Building> lots = scene(wedgeMesh());
    testing::internal::CaptureStdout();
    const ExportResult result = exportScene(lots, folder / "city.glb");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.written) << result.error;
    EXPECT_EQ(result.components, 6u);

    tinygltf::TinyGLTF gltf;
    tinygltf::Model model;
    std::string error, warning;
    ASSERT_TRUE(gltf.LoadBinaryFromFile(&model, &error, &warning, folder / "city.glb")) << error;
    int wedge = -1, wedges = 0;
    for (size_t m = 0; m < model.meshes.size(); ++m)
        if (model.meshes[m].name == "wedge.obj") {
            wedge = int(m);
            ++wedges;
        }
    ASSERT_EQ(wedges, 1) << "one mesh, however many components carry it";
    ASSERT_EQ(model.meshes[size_t(wedge)].primitives.size(), 2u);
    EXPECT_EQ(model.materials[size_t(model.meshes[size_t(wedge)].primitives[0].material)].name, "stone.bmp");
    EXPECT_EQ(model.materials[size_t(model.meshes[size_t(wedge)].primitives[1].material)].name, "plaster.bmp")
        << "a part without its own texture takes the component's";

    // Every insertion a node under its symbol's node, the mesh's first vertex
    // placed where the window draws it.
    std::vector<const tinygltf::Node*> placed;
    for (const tinygltf::Node& node : model.nodes)
        if (node.mesh == wedge)
            placed.push_back(&node);
    ASSERT_EQ(placed.size(), 5u);
    const tinygltf::Node& window = model.nodes[size_t(model.nodes[size_t(model.scenes[0].nodes[0])].children[0])];
    EXPECT_EQ(window.name, "window");
    ASSERT_EQ(window.children.size(), 3u);
    const BuildingComponent* carriers[5] = {&lots[0].components[0], &lots[0].components[2],
                                            &lots[0].components[3], &lots[1].components[0],
                                            &lots[1].components[1]};
    for (size_t i = 0; i < 5; ++i) {
        const std::vector<double>& m = placed[i]->matrix;
        ASSERT_EQ(m.size(), 16u);
        float expected[3];
        drawnAt(*carriers[i], 2, expected);  // vertex (0, 1, 0.5)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m[4 + k] * 1 + m[8 + k] * 0.5 + m[12 + k], expected[k], 1e-5) << i << " axis " << k;
    }
}

TEST(AssetExport, ObjHoldsThePlacedTriangles)
{
    TempFolder folder;
    const std::vector<Building> lots = scene(wedgeMesh());
    testing::internal::CaptureStdout();
    const ExportResult result = exportScene(lots, folder / "city.obj");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.written) << result.error;

    std::istringstream obj(fileText(folder / "city.obj"));
    std::vector<std::array<float, 3>> positions;
    size_t triangles = 0, quads = 0;
    std::string line;
    while (std::getline(obj, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "v") {
            std::array<float, 3> p;
            words >> p[0] >> p[1] >> p[2];
            positions.push_back(p);
        } else if (word == "f") {
            int corners = 0;
            for (std::string corner; words >> corner;)
                ++corners;
            triangles += corners == 3;
            quads += corners == 4;
        }
    }
    EXPECT_EQ(triangles, 5u * 2);
    EXPECT_GT(quads, 0u) << "the wall's faces";
    // The first vertex written: the first carrier's stone triangle, corner 0.
    float expected[3];
    drawnAt(lots[0].components[0], 0, expected);
    ASSERT_FALSE(positions.empty());
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(positions[0][k], expected[k]);
}

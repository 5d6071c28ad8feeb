// Asset meshes: read from assets/ once per load, fitted to the scope box,
// carried by the component that Model makes, covered by digests, and warned
// about with their place when they cannot be read.
#include "engine/asset_library.h"
#include "scene/component_mesh.h"
#include "engine/derivation.h"
#include "scene/digest.h"
#include "scene/image_file.h"
#include "engine_fixtures.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// An OBJ box from lo to hi, each face two triangles facing out, with a
// material naming the image `texture` when it is not empty.
std::string boxObj(const float lo[3], const float hi[3], const std::string& mtl = "")
{
    std::string obj = mtl.empty() ? "" : "mtllib " + mtl + "\nusemtl skin\n";
    for (int i = 0; i < 8; ++i)
        obj += "v " + std::to_string(i & 1 ? hi[0] : lo[0]) + " " + std::to_string(i & 2 ? hi[1] : lo[1]) + " "
            + std::to_string(i & 4 ? hi[2] : lo[2]) + "\n";
    obj += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    // Corners by bits x=1, y=2, z=4 (1-based in the file), counter-clockwise from outside.
    const int quads[6][4] = {{1, 5, 7, 3}, {2, 4, 8, 6}, {1, 2, 6, 5}, {3, 7, 8, 4}, {1, 3, 4, 2}, {5, 6, 8, 7}};
    for (const auto& q : quads)
        obj += "f " + std::to_string(q[0]) + "/1 " + std::to_string(q[1]) + "/2 " + std::to_string(q[2]) + "/3 "
            + std::to_string(q[3]) + "/4\n";
    return obj;
}

const float LO[3] = {-1, 0, -0.25f}, HI[3] = {1, 2, 0.25f};

// A working folder with assets/ and textures/ as the program finds them.
class AssetFolder : public WorkingFolder {
public:
    AssetFolder()
    {
        std::filesystem::create_directories("assets");
        std::filesystem::create_directories("textures");
        writeText("textures/wood.bmp", "BM");
        writeText("assets/frame.mtl", "newmtl skin\nmap_Kd ../textures/wood.bmp\n");
        writeText("assets/frame.obj", boxObj(LO, HI, "frame.mtl"));
    }
};

ComponentMesh fixtureMesh()
{
    ComponentMesh mesh;
    mesh.name = "fixture";
    MeshPart part;
    for (int i = 0; i < 8; ++i)
        part.vertices.push_back(MeshVertex{{i & 1 ? HI[0] : LO[0], i & 2 ? HI[1] : LO[1], i & 4 ? HI[2] : LO[2]},
                                           {0, 1, 0}, {0, 0}});
    part.indices = {0, 1, 2};
    mesh.parts.push_back(part);
    mesh.finish();
    return mesh;
}

// A binary glTF of one triangle, whose JSON chunk claims `jsonClaims` bytes
// when that is not 0. With `image` (a PNG file's bytes), its material's
// base colour is that image, packed into the buffer after the triangle.
std::string triangleGlb(const std::string& image = "", uint32_t jsonClaims = 0)
{
    std::string buffer(44, '\0');
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint16_t indices[4] = {0, 1, 2, 0};
    std::memcpy(&buffer[0], corners, 36);
    std::memcpy(&buffer[36], indices, 8);
    buffer += image;
    buffer.resize((buffer.size() + 3) / 4 * 4, '\0');
    const bool packed = !image.empty();
    std::string text = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],)"
                       R"( "nodes": [{"mesh": 0}], "meshes": [{"primitives": [{"attributes":)"
                       R"( {"POSITION": 0}, "indices": 1)" + std::string(packed ? R"(, "material": 0)" : "") +
                       R"(}]}], "accessors": [{"bufferView": 0,)"
                       R"( "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0],)"
                       R"( "max": [1, 1, 0]}, {"bufferView": 1, "componentType": 5123, "count": 3,)"
                       R"( "type": "SCALAR"}], "bufferViews": [{"buffer": 0, "byteLength": 36},)"
                       R"( {"buffer": 0, "byteOffset": 36, "byteLength": 6})";
    if (packed)
        text += R"(, {"buffer": 0, "byteOffset": 44, "byteLength": )" + std::to_string(image.size()) +
                R"(}], "images": [{"bufferView": 2, "mimeType": "image/png"}], "textures": [{"source": 0}],)"
                R"( "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}])";
    else
        text += "]";
    text += R"(, "buffers": [{"byteLength": )" + std::to_string(buffer.size()) + "}]}";
    text.resize((text.size() + 3) / 4 * 4, ' ');
    auto word = [](uint32_t w) { return std::string(reinterpret_cast<const char*>(&w), 4); };
    const uint32_t length = static_cast<uint32_t>(12 + 8 + text.size() + 8 + buffer.size());
    return "glTF" + word(2) + word(length) + word(jsonClaims ? jsonClaims : uint32_t(text.size())) + "JSON" + text +
           word(uint32_t(buffer.size())) + std::string("BIN\0", 4) + buffer;
}

std::string loadOutput(const std::string& path)
{
    testing::internal::CaptureStdout();
    loadGrammar(path, false);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

using Assets = EngineTest;

// The mesh's bounds (x -1 to 1, y 0 to 2, z -0.25 to 0.25) onto scopes.
TEST_F(Assets, FitMapsTheBoundsOntoTheScope)
{
    const ComponentMesh mesh = fixtureMesh();
    struct Case {
        const char* what;
        float size[3];
        float lo[3], hi[3];  // where the mesh's corners land in the box's frame
    } cases[] = {
        {"narrow", {1, 3, 0.5f}, {0, 0, 0}, {1, 3, 0.5f}},
        {"wide", {4, 3, 1}, {0, 0, 0}, {4, 3, 1}},
        // Depth kept, scaled by the smaller of 1 and 2, standing out in front.
        {"zero depth", {2, 4, 0}, {0, 0, 0}, {2, 4, 0.5f}},
        {"zero depth, mirrored", {-2, 4, 0}, {0, 0, 0}, {-2, 4, 0.5f}},
        // A flat lot: the height by the smaller of 2 and 8.
        {"zero height", {4, 0, 4}, {0, 0, 0}, {4, 4, 4}},
        {"flat everywhere keeps the mesh's size", {0, 0, 0}, {0, 0, 0}, {2, 2, 0.5f}},
    };
    for (const Case& c : cases) {
        BuildingComponent comp = box(5, 6, 7, c.size[0], c.size[1], c.size[2]);
        const MeshFit fit = meshFit(comp, mesh);
        float lo[3], hi[3];
        fitPoint(fit, LO, lo);
        fitPoint(fit, HI, hi);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], c.lo[k], 1e-5) << c.what << " axis " << k;
            EXPECT_NEAR(hi[k], c.hi[k], 1e-5) << c.what << " axis " << k;
        }
    }
    // The fit is in the box's frame, so a turned facade carries its mesh
    // along: turned by 90 about y, the front (+z of the box) faces +x.
    BuildingComponent turned = box(0, 0, 0, 2, 4, 0);
    turned.rotation[1] = 90;
    const MeshFit fit = meshFit(turned, mesh);
    float front[3], normal[3];
    fitPoint(fit, HI, front);
    const float outward[3] = {0, 0, 1};
    fitNormal(fit, outward, normal);
    EXPECT_NEAR(front[2], 0.5f, 1e-5);
    EXPECT_NEAR(normal[2], 1, 1e-5);
    // A non-uniform scale bends normals the other way: a slope of 45 degrees
    // in the mesh, stretched twice along x, is steeper.
    const float slope[3] = {0.70710678f, 0.70710678f, 0};
    BuildingComponent stretched = box(0, 0, 0, 4, 2, 0.5f);
    fitNormal(meshFit(stretched, mesh), slope, normal);
    EXPECT_NEAR(normal[0], 1 / std::sqrt(5.0f), 1e-5);
    EXPECT_NEAR(normal[1], 2 / std::sqrt(5.0f), 1e-5);
}

TEST_F(Assets, ObjWithItsMaterialIsReadOnceAndCarriedByModel)
{
    AssetFolder folder;
    writeText("g.grammar",
              "1: lot -> Subdiv(X, 1^, 1^) { narrow | wide }\n"
              "2: narrow -> Size(1, 3, 0) Model(frame.obj)\n"
              "3: wide -> Size(4, 3, 0) Model(frame.obj) Model\n"
              "end\n");
    EXPECT_EQ(loadOutput("g.grammar"), "");
    const uint32_t id = loadedAssetMesh(Symbol("frame.obj"));
    const ComponentMesh* mesh = meshById(id);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->triangleCount(), 12u);
    ASSERT_EQ(mesh->parts.size(), 1u);
    EXPECT_EQ(mesh->parts[0].texture, "wood.bmp");
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(mesh->bounds[k], LO[k]);
        EXPECT_FLOAT_EQ(mesh->bounds[k + 3], HI[k]);
    }
    // A second load reads the file again but keeps the one mesh.
    loadOutput("g.grammar");
    EXPECT_EQ(loadedAssetMesh(Symbol("frame.obj")), id);

    const Building building(derive(loadedGrammar, makeLot(0, 0, 0)));
    ASSERT_EQ(building.components.size(), 2u);  // Model without a name adds nothing
    for (const BuildingComponent& c : building.components) {
        EXPECT_EQ(c.symbol, "terminal");
        EXPECT_EQ(c.mesh, id);
    }
    EXPECT_EQ(building.components[0].texturedSymbol, "wide");

    // The digest covers the mesh by its content: the same boxes without it,
    // or with another mesh under the same name, differ.
    std::vector<BuildingComponent> boxes = building.components, other = building.components;
    for (BuildingComponent& c : boxes)
        c.mesh = NO_MESH;
    writeText("assets/frame.obj", boxObj(LO, HI));  // no material now
    loadOutput("g.grammar");
    ASSERT_NE(loadedAssetMesh(Symbol("frame.obj")), id);
    for (BuildingComponent& c : other)
        c.mesh = loadedAssetMesh(Symbol("frame.obj"));
    EXPECT_NE(componentDigest(building.components), componentDigest(boxes));
    EXPECT_NE(componentDigest(building.components), componentDigest(other));
}

// Every asset that cannot be drawn: one warning at load and in check, with
// its place; the shape stays a finished box.
TEST_F(Assets, AssetsThatCannotBeReadAreWarnedAboutOnce)
{
    AssetFolder folder;
    std::filesystem::create_directories("assets/folder.obj");
    writeText("assets/noise.glb", std::string("glTF\x02\x00\x00\x00\xff\xff\xff\x7f", 12) + "noise");
    writeText("assets/cut.gltf", "{\"asset\":{\"version\":\"2.0\"},\"meshes\":[{\"primitives\":[{\"attri");
    writeText("assets/far.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999\n");
    writeText("assets/lines.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n");
    writeText("assets/model.txt", "v 0 0 0\n");
    writeText("g.grammar",
              "1: lot -> Model(missing.obj) Model(noise.glb) Model(cut.gltf)\n"
              "  Model(far.obj) Model(lines.obj) Model(folder.obj) Model(model.txt) Model(frame.obj)\n"
              "end\n");
    const std::string printed = loadOutput("g.grammar");
    const std::string assets = std::filesystem::absolute("assets/").string();  // the folder searched
    const std::string expected[] = {
        "g.grammar:1:17: warning: asset 'missing.obj' is not in " + assets + ": the shape is drawn as its plain box\n"
        "  1: 1: lot -> Model(missing.obj) Model(noise.glb) Model(cut.gltf)\n"
        "                     ^\n",
        "g.grammar:1:36: warning: asset " + assets + "noise.glb cannot be read (not a mesh that can be read",
        "g.grammar:1:53: warning: asset " + assets + "cut.gltf cannot be read (not a mesh that can be read",
        "g.grammar:2:9: warning: asset " + assets + "far.obj cannot be read (a face refers to a vertex, texture "
        "coordinate or normal that is not there)",
        "g.grammar:2:24: warning: asset " + assets + "lines.obj cannot be read (",
        "g.grammar:2:41: warning: asset 'folder.obj' is not in " + assets,
        "g.grammar:2:59: warning: asset " + assets + "model.txt cannot be read (not a .glb, .gltf or .obj file)",
    };
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = printed.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\nin\n" << printed;
        at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(printed.find("assets/frame.obj"), std::string::npos) << printed;
    size_t count = 0;
    for (size_t p = printed.find("warning:"); p != std::string::npos; p = printed.find("warning:", p + 1))
        ++count;
    EXPECT_EQ(count, 7u);

    // The check says the same, once each; the loaded grammar draws boxes.
    testing::internal::CaptureStdout();
    CheckOptions options;
    options.assetProblem = assetProblem;
    EXPECT_EQ(checkGrammarFile("g.grammar", options), 1);
    const std::string checked = testing::internal::GetCapturedStdout();
    EXPECT_NE(checked.find(expected[0]), std::string::npos) << checked;
    EXPECT_NE(checked.find("g.grammar: 7 warnings\n"), std::string::npos) << checked;
    const Building building(derive(loadedGrammar, makeLot(0, 0, 0)));
    ASSERT_EQ(building.components.size(), 8u);
    // Finished last in first out: frame.obj comes first.
    EXPECT_NE(building.components[0].mesh, NO_MESH);
    for (size_t i = 1; i < building.components.size(); ++i)
        EXPECT_EQ(building.components[i].mesh, NO_MESH) << i;
}

// Files an asset names are read only from inside the asset folder.
TEST_F(Assets, MaterialsOutsideTheFolderAreNotRead)
{
    AssetFolder folder;
    std::filesystem::create_directories("elsewhere");
    writeText("elsewhere/skin.mtl", "newmtl skin\nmap_Kd wood.bmp\n");
    writeText("assets/escape.obj", boxObj(LO, HI, "../elsewhere/skin.mtl"));
    ComponentMesh mesh;
    std::string problem;
    ASSERT_TRUE(readAsset(ASSET_FOLDER, "escape.obj", mesh, problem)) << problem;
    ASSERT_EQ(mesh.parts.size(), 1u);
    EXPECT_TRUE(mesh.parts[0].texture.empty());
    writeText("assets/escape.obj", boxObj(LO, HI, "frame.mtl"));
    ASSERT_TRUE(readAsset(ASSET_FOLDER, "escape.obj", mesh, problem)) << problem;
    EXPECT_EQ(mesh.parts[0].texture, "wood.bmp");
}

// A file is read only as the kind its name says: one that fails as glTF is
// not handed on to readers of other kinds, whose faults the checks of each
// kind's own files do not guard against.
TEST_F(Assets, AFileIsReadOnlyAsTheKindItsNameSays)
{
    AssetFolder folder;
    const std::string box = boxObj(LO, HI);
    // A binary STL header and one triangle, which other readers take by content.
    std::string stl(80, ' ');
    stl += std::string("\x01\0\0\0", 4) + std::string(50, '\0');
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"box.glb", box},
        {"box.gltf", box},
        {"far.glb", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/7 2/8 3/9\n"},
        {"solid.glb", stl},
        {"solid.gltf", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                       "endloop\nendfacet\nendsolid x\n"},
    };
    for (const auto& c : cases) {
        writeText(std::string("assets/") + c.name, c.content);
        ComponentMesh mesh;
        std::string problem;
        EXPECT_FALSE(readAsset(ASSET_FOLDER, c.name, mesh, problem)) << c.name;
        EXPECT_EQ(problem.rfind("not a mesh that can be read", 0), 0u) << c.name << ": " << problem;
    }
    // The kind's own readers are still there: a glTF triangle reads, and the
    // same triangle as binary glTF, but not once its JSON chunk claims more
    // than the file holds (Assimp would ask for that much memory first).
    writeText("assets/triangle.glb", triangleGlb());
    writeText("assets/greedy.glb", triangleGlb("", 0xFFFFFDEB));
    for (const char* name : {"triangle.glb", "greedy.glb"}) {
        ComponentMesh mesh;
        std::string problem;
        const bool greedy = name[0] == 'g';
        EXPECT_EQ(readAsset(ASSET_FOLDER, name, mesh, problem), !greedy) << name << ": " << problem;
        if (greedy)
            EXPECT_EQ(problem, "not a mesh that can be read: a chunk runs past the end of the file");
        else
            EXPECT_EQ(mesh.triangleCount(), 1u);
    }
    writeText("assets/triangle.gltf",
              R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],)"
              R"( "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}], "accessors":)"
              R"( [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0],)"
              R"( "max": [1, 1, 0]}, {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],)"
              R"( "bufferViews": [{"buffer": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],)"
              R"( "buffers": [{"byteLength": 44, "uri": "data:application/octet-stream;base64,)"
              R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIAAAA="}]})");
    ComponentMesh mesh;
    std::string problem;
    ASSERT_TRUE(readAsset(ASSET_FOLDER, "triangle.gltf", mesh, problem)) << problem;
    EXPECT_EQ(mesh.triangleCount(), 1u);
}

// A .glb as Blender exports it by default, its image packed inside: drawn,
// but without the image, and said so at the check and at a load.
TEST_F(Assets, ImagesPackedInsideAGlbAreWarnedAbout)
{
    AssetFolder folder;
    const unsigned char rgba[4 * 4] = {200, 10, 10, 255, 10, 200, 10, 255, 10, 10, 200, 255, 9, 9, 9, 255};
    std::vector<unsigned char> png;
    ASSERT_TRUE(encodePng(rgba, 2, 2, png));
    writeText("assets/packed.glb", triangleGlb(std::string(png.begin(), png.end())));
    ComponentMesh mesh;
    std::string problem;
    ASSERT_TRUE(readAsset(ASSET_FOLDER, "packed.glb", mesh, problem)) << problem;
    EXPECT_EQ(problem, PACKED_IMAGES);
    EXPECT_EQ(mesh.triangleCount(), 1u);

    writeText("g.grammar", "1: lot -> Model(packed.glb)\nend\n");
    EXPECT_EQ(loadOutput("g.grammar"),
              "g.grammar:1:17: warning: asset " + std::filesystem::absolute("assets/").string() + "packed.glb is drawn without the images packed inside it: export"
              " it with its images as files and put them in textures/\n"
              "  1: 1: lot -> Model(packed.glb)\n"
              "                     ^\n");
    EXPECT_NE(loadedAssetMesh(Symbol("packed.glb")), NO_MESH) << "drawn all the same";
}

// OBJ and MTL files are checked as Assimp's readers take their lines: a line
// ends at '\r', '\0' and '\f' too, a '\' joins the next line, and the material
// file it falls back on when "mtllib" names none is checked like a named one.
TEST_F(Assets, ObjLinesAreCheckedAsTheReaderTakesThem)
{
    AssetFolder folder;
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const std::string badMtl = "map_Kd wood.bmp\nnewmtl skin\n";
    const struct {
        const char* name;
        std::string obj;
        std::string mtl;  // written as <name>.mtl when not empty
        const char* problem;  // empty: read
    } cases[] = {
        {"crlf", "mtllib crlf.mtl\r\n  v 0 0 0\r\nv 1 0 0\r\n\tv 0 1 0\r\nf 1 2 3\r\n", "newmtl skin\r\nKd 1 1 1\r\n", ""},
        {"joined", "v 0 0 0\nv 1 0 \\\n 0\nv 0 1 0\nf 1 2 3\n", "", ""},
        {"hidden", "# made by hand" + std::string(1, '\0') + "mtllib hidden.mtl\n" + triangle + "f 1 2 3\n", badMtl,
         "its material file sets a material before it names one"},
        {"fallback", "mtllib gone.mtl\n" + triangle + "f 1 2 3\n", badMtl,
         "its material file sets a material before it names one"},
        {"indented", "mtllib indented.mtl\n" + triangle + "f 1 2 3\n", "  newmtl skin\nKd 1 1 1\n", ""},
        {"carriage", triangle + "# far\rf 1 2 99\n", "", "a face refers to a vertex"},
        {"formfeed", triangle + "# far\ff 1 2 99\n", "", "a face refers to a vertex"},
        {"comment", triangle + "# far \\\nf 1 2 99\nf 1 2 3\n", "", ""},
        {"blank", "\\\n\nmtllib blank.mtl\n" + triangle + "\\\n\nf 1 2 3\n", "\\\n\nnewmtl skin\n", ""},
        {"dots", "v .5 .5 .5\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "", "a vertex line holds a word that is not a number"},
        {"five", "v 0 0 0 1 1\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "", "a vertex line does not have the numbers it needs"},
        {"colours", "v 0 0 0 1 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "", "some vertices have a colour and some not"},
        {"misread", triangle + "fo 1 2 3\n", "", "a line the OBJ reader would misread: 'fo'"},
        {"slashes", triangle + "vt 0 0\nvn 0 0 1\nf 1/1/1/1 2/1/1 3/1/1\n", "", "a face corner has more than three"},
        {"backwards", triangle + "vt 0 0\nf -3/-1 -2/-1 -1/-1\nf -4 1 2\n", "", "a face refers to a vertex"},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.name) + ".obj";
        writeText("assets/" + name, c.obj);
        if (!c.mtl.empty())
            writeText(std::string("assets/") + c.name + ".mtl", c.mtl);
        ComponentMesh mesh;
        std::string problem;
        const bool read = readAsset(ASSET_FOLDER, name, mesh, problem);
        if (*c.problem == '\0') {
            EXPECT_TRUE(read) << name << ": " << problem;
        } else {
            EXPECT_FALSE(read) << name;
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << name << ": " << problem;
        }
    }
}

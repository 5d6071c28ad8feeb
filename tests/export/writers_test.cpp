// The format writers on a small two-lot scene: what a reader finds in each
// file, the same bytes for the same scene, and failures that leave nothing
// behind. Runs in the source folder, whose textures/ the writers read.
#include "bench/heap_counter.h"
#include "export/mesh.h"
#include "export/scene_writer.h"

#include "tests/temp_file.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

// Builds one terminal part standing at x along the lot; a z size of 0 gives a single face instead
// of a box.
BuildingComponent part(const char* symbol, const char* texture, float x, float sx, float sy, float sz)
{
    BuildingComponent c;
    // The writers name nodes, groups and the "symbol" extra after texturedSymbol, not after
    // symbol: the checks below expect "wall", not "terminal".
    c.symbol = "terminal";
    c.texturedSymbol = symbol;
    c.texture = texture;
    c.position[0] = x;
    c.size[0] = sx, c.size[1] = sy, c.size[2] = sz;
    return c;
}

// Lot (0, 1): a facade of depth 0 (1 face) and a window box (6 faces).
// Lot (1, 0): a turned box with a texture that does not exist (6 faces).
std::vector<Building> twoLots()
{
    // The chimney's texture file does not exist, so the writers report it once and give it an
    // untextured material.
    BuildingComponent turned = part("chimney", "missing.bmp", 40, 1, 3, 1);
    // A turn of 30 degrees about the vertical axis.
    turned.rotation[1] = 30;
    std::vector<Building> lots{Building({part("wall", "plaster.bmp", 0, 10, 6, 0),
                                         part("window", "window.bmp", 2, 1, 1, 0.5f)}),
                               Building({turned})};
    // Node and object names come from these coordinates, as lot_0_1 and lot_1_0, in the order of
    // the vector rather than of the coordinates.
    lots[0].lot[0] = 0, lots[0].lot[1] = 1;
    lots[1].lot[0] = 1, lots[1].lot[1] = 0;
    return lots;
}
// 13 quads: the facade's 1, the window box's 6 and the chimney's 6. Each quad is 4 vertices and 6
// indices in glTF, and one "f" line in OBJ.
constexpr std::size_t QUADS = 1 + 6 + 6;

// The names in a folder, sorted.
std::vector<std::string> entries(const TempFolder& folder)
{
    // The order of a directory listing is not fixed, so the names are sorted before two listings
    // are compared.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Swallows the "Texture not loaded" notice for missing.bmp; the captured text is thrown away.
ExportResult exportQuietly(const std::vector<Building>& scene, const std::string& path)
{
    testing::internal::CaptureStdout();
    ExportResult result = exportScene(scene, path);
    testing::internal::GetCapturedStdout();
    return result;
}

tinygltf::Model load(const std::string& path, bool binary)
{
    tinygltf::TinyGLTF gltf;
    tinygltf::Model model;
    std::string error, warning;
    const bool loaded = binary ? gltf.LoadBinaryFromFile(&model, &error, &warning, path)
                               : gltf.LoadASCIIFromFile(&model, &error, &warning, path);
    // A failed load is only a non-fatal expectation; the empty model that comes back then fails
    // the first ASSERT of the caller.
    EXPECT_TRUE(loaded) << error;
    return model;
}

// The counts, names and links that any glTF reader relies on.
void expectTwoLots(const tinygltf::Model& model)
{
    ASSERT_EQ(model.scenes.size(), 1u);
    ASSERT_EQ(model.scenes[0].nodes.size(), 2u);
    const tinygltf::Node& first = model.nodes[model.scenes[0].nodes[0]];
    const tinygltf::Node& second = model.nodes[model.scenes[0].nodes[1]];
    EXPECT_EQ(first.name, "lot_0_1");
    EXPECT_EQ(second.name, "lot_1_0");
    ASSERT_TRUE(first.extras.Has("lot"));
    // The "lot" extra is an array of the two coordinates; index 1 of lot (0, 1) is 1.
    EXPECT_EQ(first.extras.Get("lot").Get(1).GetNumberAsInt(), 1);

    // The facade and the window, in the order the lot lists them.
    ASSERT_EQ(first.children.size(), 2u);
    const tinygltf::Node& wall = model.nodes[first.children[0]];
    EXPECT_EQ(wall.name, "wall");
    EXPECT_EQ(wall.extras.Get("symbol").Get<std::string>(), "wall");

    std::size_t quads = 0;
    for (const tinygltf::Mesh& mesh : model.meshes)
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            // Every attribute must have one entry per vertex. The index count is 6 per quad: a
            // box's 24 vertices give 36 indices and 6 quads.
            const std::size_t vertices = model.accessors[primitive.attributes.at("POSITION")].count;
            EXPECT_EQ(model.accessors[primitive.attributes.at("NORMAL")].count, vertices);
            EXPECT_EQ(model.accessors[primitive.attributes.at("TEXCOORD_0")].count, vertices);
            EXPECT_EQ(model.accessors[primitive.attributes.at("_FEATURE_ID_0")].count, vertices);
            EXPECT_EQ(model.accessors[primitive.indices].count, vertices / 4 * 6);
            quads += vertices / 4;
        }
    // The sum over every primitive of every mesh, which is 13.
    EXPECT_EQ(quads, QUADS);

    // One material per texture and sidedness; the one that does not load is
    // plain white. The facade's one face is seen from both sides.
    ASSERT_EQ(model.materials.size(), 3u);
    // Materials go by texture and sidedness: the depth-0 facade makes plaster double-sided, the
    // window box is one-sided, and missing.bmp has no base colour texture (index -1).
    EXPECT_EQ(model.materials[0].name, "plaster.bmp double-sided");
    EXPECT_TRUE(model.materials[0].doubleSided);
    EXPECT_FALSE(model.materials[1].doubleSided);
    EXPECT_EQ(model.materials[2].name, "missing.bmp");
    EXPECT_EQ(model.materials[2].pbrMetallicRoughness.baseColorTexture.index, -1);
    // Only plaster and window have images; a width of 256 shows the PNG was really decoded.
    ASSERT_EQ(model.images.size(), 2u);
    EXPECT_EQ(model.images[0].width, 256) << "the PNG decodes";
}

// Texture coordinate t of GL is 1 - v of glTF, whose images start at the top.
void expectFlippedTexCoords(const tinygltf::Model& model, const std::vector<Building>& scene)
{
    // The expected coordinates come from the same mesh builder, and both sides take the first
    // symbol's first primitive, the wall.
    const LotMesh lot = buildLotMesh(scene[0]);
    const MeshPrimitive& expected = lot.symbols[0].primitives[0];
    const tinygltf::Accessor& accessor =
        model.accessors[model.meshes[0].primitives[0].attributes.at("TEXCOORD_0")];
    const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
    // Reads the coordinates as tightly packed pairs of floats, starting at the view's offset plus
    // the accessor's offset.
    const float* uv = reinterpret_cast<const float*>(
        model.buffers[view.buffer].data.data() + view.byteOffset + accessor.byteOffset);
    // Checked first, so that the loop reads no further than the expected coordinates reach.
    ASSERT_EQ(accessor.count, expected.vertexCount());
    for (std::size_t v = 0; v < accessor.count; ++v) {
        EXPECT_EQ(uv[v * 2], expected.texCoords[v * 2]);
        // For example, a GL t of 0.25 must be stored as a v of 0.75.
        EXPECT_EQ(uv[v * 2 + 1], 1.0f - expected.texCoords[v * 2 + 1]);
    }
}

TEST(WritersTest, GlbHoldsLotsSymbolsMaterialsAndImages)
{
    TempFolder folder;
    const std::vector<Building> scene = twoLots();
    // Captured here rather than discarded, so that the exact notice can be checked: one line
    // naming the path under textures/.
    testing::internal::CaptureStdout();
    const ExportResult result = exportScene(scene, folder / "city.glb");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Texture not loaded: textures/missing.bmp\n");
    ASSERT_TRUE(result.written) << result.error;
    // Three components: two in the first lot and one in the second.
    EXPECT_EQ(result.components, 3u);
    EXPECT_EQ(result.bytes, fileText(folder / "city.glb").size());
    // Only the output file is left in the folder; nothing else the writer made remains.
    EXPECT_EQ(entries(folder), std::vector<std::string>{"city.glb"}) << "no temporary file stays";

    const tinygltf::Model model = load(folder / "city.glb", true);
    expectTwoLots(model);
    expectFlippedTexCoords(model, scene);
    EXPECT_EQ(model.images[0].mimeType, "image/png");
    // A non-negative buffer view means the image's bytes are inside the .glb, not in a file beside
    // it.
    EXPECT_GE(model.images[0].bufferView, 0) << "images travel inside the .glb";
}

TEST(WritersTest, GltfHasItsBufferAndImagesBesideIt)
{
    TempFolder folder;
    const std::vector<Building> scene = twoLots();
    // The space in the name becomes an underscore in every side file. Textures become PNGs named
    // after the stem and the texture, and missing.bmp gets no file.
    const ExportResult result = exportQuietly(scene, folder / "my city.gltf");
    ASSERT_TRUE(result.written) << result.error;
    EXPECT_EQ(entries(folder),
              (std::vector<std::string>{"my city.gltf", "my_city.bin", "my_city_plaster.png", "my_city_window.png"}))
        << "the files beside it have names safe in a URI";

    const tinygltf::Model model = load(folder / "my city.gltf", false);
    expectTwoLots(model);
    expectFlippedTexCoords(model, scene);
    // The buffer and the image are referred to by their bare names, relative to the .gltf.
    EXPECT_EQ(model.buffers[0].uri, "my_city.bin");
    EXPECT_EQ(model.images[1].uri, "my_city_window.png");
}

TEST(WritersTest, ObjHasObjectsGroupsMaterialsAndTextureCopies)
{
    TempFolder folder;
    // OBJ copies the texture files unchanged, keeping .bmp, next to the .mtl.
    const ExportResult result = exportQuietly(twoLots(), folder / "city.obj");
    ASSERT_TRUE(result.written) << result.error;
    EXPECT_EQ(entries(folder),
              (std::vector<std::string>{"city.mtl", "city.obj", "city_plaster.bmp", "city_window.bmp"}));

    std::istringstream obj(fileText(folder / "city.obj"));
    std::vector<std::string> objects, groups, materials;
    std::size_t v = 0, vt = 0, faces = 0;
    std::string line;
    // Only the first two words of a line are read. "vt" and "vn" lines do not count as "v" because
    // the whole word is compared.
    while (std::getline(obj, line)) {
        std::istringstream words(line);
        std::string word, name;
        words >> word >> name;
        if (word == "o")
            objects.push_back(name);
        else if (word == "g")
            groups.push_back(name);
        else if (word == "usemtl")
            materials.push_back(name);
        v += word == "v";
        vt += word == "vt";
        faces += word == "f";
    }
    // One object per lot, one group per component named by texturedSymbol, and one usemtl per
    // component named by its texture.
    EXPECT_EQ(objects, (std::vector<std::string>{"lot_0_1", "lot_1_0"}));
    EXPECT_EQ(groups, (std::vector<std::string>{"wall", "window", "chimney"}));
    EXPECT_EQ(materials, (std::vector<std::string>{"plaster.bmp", "window.bmp", "missing.bmp"}));
    // One face per quad, 4 vertices per face (52 in all), and one texture coordinate per vertex.
    EXPECT_EQ(faces, QUADS);
    EXPECT_EQ(v, QUADS * 4);
    EXPECT_EQ(vt, v);

    const std::string mtl = fileText(folder / "city.mtl");
    EXPECT_NE(mtl.find("newmtl plaster.bmp\n"), std::string::npos);
    EXPECT_NE(mtl.find("map_Kd city_plaster.bmp\n"), std::string::npos);
    // The missing texture still gets a material, but it has no map_Kd line.
    EXPECT_NE(mtl.find("newmtl missing.bmp\n"), std::string::npos) << "a material all the same, untextured";
    EXPECT_EQ(mtl.find("map_Kd city_missing"), std::string::npos);
    // The copy is the source texture byte for byte.
    EXPECT_EQ(fileText(folder / "city_window.bmp"), fileText("textures/window.bmp"));
}

TEST(WritersTest, TheSameSceneGivesTheSameBytes)
{
    // Each format is written twice into separate folders. The file names and every byte must
    // match, so the output can depend only on the scene.
    for (const char* name : {"city.glb", "city.gltf", "city.obj"}) {
        TempFolder first, second;
        ASSERT_TRUE(exportQuietly(twoLots(), (first / name)).written);
        ASSERT_TRUE(exportQuietly(twoLots(), (second / name)).written);
        ASSERT_EQ(entries(first), entries(second));
        for (const std::string& file : entries(first))
            EXPECT_EQ(fileText(first / file), fileText(second / file)) << name << ": " << file;
    }
}

// A writer holds one lot at a time: what it keeps does not grow with the
// lots it has written, whatever the format.
TEST(WritersTest, HeldMemoryDoesNotGrowWithTheLots)
{
    std::vector<BuildingComponent> boxes;
    for (int k = 0; k < 100; ++k)
        boxes.push_back(part("wall", "plaster.bmp", static_cast<float>(k), 1, 2, 1));
    // 100 boxes of 6 faces each.
    const Building lot(boxes);  // 600 faces: about 100 KB of glTF buffer
    for (const char* name : {"city.glb", "city.gltf", "city.obj"}) {
        TempFolder folder;
        std::unique_ptr<SceneWriter> writer = makeSceneWriter(exportFormatOf(folder / name));
        std::string error;
        ASSERT_TRUE(writer->begin(folder / name, error)) << error;
        // The first lot is written before the count is taken, so what the writer sets up on its
        // first lot is left out.
        writer->addLot(lot);
        const long afterOne = static_cast<long>(heap::live());
        for (int k = 0; k < 200; ++k)
            writer->addLot(lot);
        // 200 more lots of about 100 KB each is roughly 20 MB of output against a 16 KB allowance,
        // so each lot must leave the heap once it is written.
        EXPECT_LT(static_cast<long>(heap::live()) - afterOne, 16 * 1024) << name;
        ASSERT_TRUE(writer->finish(error)) << error;
        // 201 lots of 100 components: 20100.
        EXPECT_EQ(writer->components(), 201u * 100u);
    }
}

TEST(WritersTest, FailuresSayWhyAndLeaveNothing)
{
    TempFolder folder;
    const std::string f = folder.path().string();
    // A folder whose name ends in .glb, for the "it is a folder" case.
    std::filesystem::create_directory(folder / "dir.glb");
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        {f + "/none/city.glb", "cannot write " + f + "/none/city.glb: folder " + f + "/none/ does not exist"},
        {f + "/none/city.obj", "cannot write " + f + "/none/city.obj: folder " + f + "/none/ does not exist"},
        {f + "/dir.glb", "cannot write " + f + "/dir.glb: it is a folder"},
        {f + "/city.stl", "cannot write " + f + "/city.stl: unknown format .stl (use .glb, .gltf or .obj)"},
        {f + "/city", "cannot write " + f + "/city: no extension (use .glb, .gltf or .obj)"},
        {"/proc/city.gltf", "cannot write /proc/city.gltf: No such file or directory"},
    };
    // The cases cover a missing parent folder for both a binary format and a text format, a folder
    // as the target, an unknown extension, no extension, and a place the system refuses, whose
    // reason is the system's own message.
    for (const Case& c : cases) {
        const ExportResult result = exportQuietly(twoLots(), c.path);
        EXPECT_FALSE(result.written) << c.path;
        EXPECT_EQ(result.error, c.error);
        // Each failure leaves the folder as it was: only dir.glb.
        EXPECT_EQ(entries(folder), std::vector<std::string>{"dir.glb"}) << c.path;
    }
}

TEST(WritersTest, SideFileNamesStayInTheFolderAndApart)
{
    // The stem drops the folder and the extension and turns the space into an underscore.
    SideFileNames names("out/my city.gltf");
    EXPECT_EQ(names.stem(), "my_city");
    EXPECT_EQ(names.forTexture("brick.bmp", ".png"), "my_city_brick.png");
    // Slashes and spaces become underscores, so the texture's path cannot lead the file out of the
    // output folder.
    EXPECT_EQ(names.forTexture("../../etc/x y.bmp", ".png"), "my_city_.._.._etc_x_y.png");
    // brick.tga would also map to my_city_brick.png, which brick.bmp already holds. The object
    // remembers the names it has handed out, so the later texture gets "_2".
    EXPECT_EQ(names.forTexture("brick.tga", ".png"), "my_city_brick_2.png") << "another texture, another name";
}

}  // namespace

// A city on footprints says where its origin lies: in the glTF's
// asset.extras and a comment of the OBJ. Without one (the grid), the files
// say nothing of it, as the pinned bytes of the grid's files require.
TEST(WritersTest, FilesOfACityOnFootprintsCarryItsOrigin)
{
    // The flag, then longitude, latitude and the projection string, in the order the checks below
    // read them.
    const ExportOrigin origin{true, 174.8655, -41.2534, "+proj=tmerc +lat_0=-41.2534000 +lon_0=174.8655000 +k=1"};
    TempFolder folder;
    for (const char* name : {"city.glb", "city.obj"}) {
        const std::string path = (folder.path() / name).string();
        std::unique_ptr<SceneWriter> writer = makeSceneWriter(exportFormatOf(path));
        writer->setOrigin(origin);
        std::string error;
        ASSERT_TRUE(writer->begin(path, error)) << error;
        for (Building& building : twoLots())
            writer->addLot(std::move(building));
        ASSERT_TRUE(writer->finish(error)) << error;
    }
    const tinygltf::Model model = load((folder.path() / "city.glb").string(), true);
    const tinygltf::Value& extras = model.asset.extras;
    ASSERT_TRUE(extras.Has("origin"));
    EXPECT_EQ(extras.Get("origin").Get("longitude").GetNumberAsDouble(), 174.8655);
    EXPECT_EQ(extras.Get("origin").Get("latitude").GetNumberAsDouble(), -41.2534);
    EXPECT_EQ(extras.Get("projection").Get<std::string>(), origin.projection);
    EXPECT_EQ(extras.Get("axes").Get<std::string>(), "x east, y up, z south, in metres");
    std::istringstream obj(fileText((folder.path() / "city.obj").string()));
    std::string first, second;
    // The origin is the second line of the OBJ; its numbers are printed to seven decimals, so
    // 174.8655 appears as 174.8655000.
    std::getline(obj, first);
    std::getline(obj, second);
    // The comment ends with the projection string, verbatim.
    EXPECT_EQ(second, "# origin: longitude 174.8655000, latitude -41.2534000 (WGS84); x east, y up, z south, in "
                      "metres of " + origin.projection);

    // exportScene gives no origin, as for a grid city.
    exportQuietly(twoLots(), (folder.path() / "grid.glb").string());
    exportQuietly(twoLots(), (folder.path() / "grid.obj").string());
    // The GLB has no asset extras at all. The OBJ still has its mtllib line but no origin comment.
    EXPECT_FALSE(load((folder.path() / "grid.glb").string(), true).asset.extras.IsObject());
    const std::string grid = fileText((folder.path() / "grid.obj").string());
    EXPECT_NE(grid.find("mtllib"), std::string::npos);
    EXPECT_EQ(grid.find("# origin"), std::string::npos);
}

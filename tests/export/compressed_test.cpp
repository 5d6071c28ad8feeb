// Compressed glTF (EXT_meshopt_compression, KHR_mesh_quantization) read back
// with meshoptimizer's own decoder: every compressed view decodes, and every
// vertex of every node's mesh lies where the plain file puts it, within the
// quantisation step: positions in the world through the nodes' transforms,
// normals, texture coordinates, component ids and indices.
#include "scene/component_mesh.h"
#include "export/scene_writer.h"

#include "tests/export/city_lots.h"
#include "tests/temp_file.h"

#include <gtest/gtest.h>
#include <meshoptimizer.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;
using Matrix = std::array<double, 16>;  // column-major

// A glTF file's JSON and its buffers, compressed views decoded into the
// buffers they name as fallback.
struct Gltf {
    // The whole top-level JSON object; for a .glb, only its JSON chunk.
    Json json;
    // Binary contents indexed like the JSON's buffers array. For a .glb, the binary chunk takes
    // index 0.
    std::vector<std::string> buffers;
};

// Reads the four bytes at offset at as a native uint32_t. memcpy avoids an unaligned read from the
// string's storage.
uint32_t word(const std::string& bytes, std::size_t at)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Reads a .glb or .gltf from folder. Every EXT_meshopt_compression view is decoded in place into
// the buffer the view names, so later reads through accessors see plain data.
Gltf load(const std::string& folder, const std::string& name)
{
    Gltf gltf;
    const std::string bytes = fileText(folder + "/" + name);
    // A .glb is recognised by its name alone. A 12-byte header comes first, then the JSON chunk's
    // length and type words, so the JSON text starts at byte 20.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".glb") == 0) {
        const uint32_t jsonLength = word(bytes, 12);
        gltf.json = Json::parse(bytes.substr(20, jsonLength));
        // Bytes past the JSON chunk hold the binary chunk, with its length word at 20 + jsonLength
        // and its data at 28 + jsonLength. For a 100-byte JSON chunk, the length is at 120 and the
        // data at 128.
        if (bytes.size() > 20 + jsonLength)
            gltf.buffers.push_back(bytes.substr(28 + jsonLength, word(bytes, 20 + jsonLength)));
    } else {
        gltf.json = Json::parse(bytes);
    }
    // A buffer with a uri is read from its file beside the main one. A buffer without one becomes
    // byteLength zero bytes for decoding to fill, unless it is buffer 0 and the glb's binary chunk
    // already took that slot.
    for (std::size_t b = 0; b < gltf.json.value("buffers", Json::array()).size(); ++b) {
        const Json& buffer = gltf.json["buffers"][b];
        if (buffer.contains("uri"))
            gltf.buffers.push_back(fileText(folder + "/" + buffer["uri"].get<std::string>()));
        else if (b > 0 || gltf.buffers.empty())
            gltf.buffers.emplace_back(buffer["byteLength"].get<std::size_t>(), '\0');
    }
    // Every view with an extensions object is taken to carry EXT_meshopt_compression. Views
    // without one are left as stored.
    for (const Json& view : gltf.json.value("bufferViews", Json::array())) {
        if (!view.contains("extensions"))
            continue;
        const Json& packed = view["extensions"]["EXT_meshopt_compression"];
        const std::size_t count = packed["count"], stride = packed["byteStride"];
        // The decoded size, count elements of byteStride bytes, must fill the view exactly.
        EXPECT_EQ(view["byteLength"].get<std::size_t>(), count * stride) << view;
        // Compressed bytes come from the buffer the extension names; decoded bytes go to the
        // view's own buffer at its byteOffset. at throws if either buffer index was not loaded.
        const std::string& from = gltf.buffers.at(packed["buffer"]);
        const auto* source = reinterpret_cast<const unsigned char*>(from.data()) + packed["byteOffset"].get<std::size_t>();
        const std::size_t length = packed["byteLength"];
        EXPECT_LE(packed["byteOffset"].get<std::size_t>() + length, from.size()) << view;
        std::string& into = gltf.buffers.at(view["buffer"]);
        char* target = into.data() + view.value("byteOffset", std::size_t(0));
        const std::string mode = packed["mode"];
        // TRIANGLES mode uses meshoptimizer's index codec; every other mode uses the vertex codec.
        // Both return 0 on success.
        const int failed = mode == "TRIANGLES" ? meshopt_decodeIndexBuffer(target, count, stride, source, length)
                                               : meshopt_decodeVertexBuffer(target, count, stride, source, length);
        EXPECT_EQ(failed, 0) << view;
        // Octahedral and exponential filters are undone in place after decoding. A view with no
        // filter, or NONE, keeps the decoded bytes.
        const std::string filter = packed.value("filter", "NONE");
        if (filter == "OCTAHEDRAL")
            meshopt_decodeFilterOct(target, count, stride);
        else if (filter == "EXPONENTIAL")
            meshopt_decodeFilterExp(target, count, stride);
    }
    return gltf;
}

// An accessor's elements as numbers, normalized integers as what they stand for.
std::vector<std::vector<double>> elements(const Gltf& gltf, int index)
{
    const Json& accessor = gltf.json["accessors"][index];
    // Component types follow glTF: 5120 signed byte, 5123 unsigned short, 5125 unsigned int, 5126
    // float.
    const Json& view = gltf.json["bufferViews"][accessor["bufferView"].get<int>()];
    const int type = accessor["componentType"];
    // Any type other than SCALAR or VEC2 is read as three components.
    const std::size_t components = std::string(accessor["type"]) == "SCALAR" ? 1 : std::string(accessor["type"]) == "VEC2" ? 2 : 3;
    // One byte for 5120, two for 5123, and four for every other type.
    const std::size_t size = type == 5120 ? 1 : type == 5123 ? 2 : 4;
    // Without a byteStride, elements are tightly packed, components × size bytes apart.
    const std::size_t stride = view.value("byteStride", components * size);
    // Reading starts at the view's offset plus the accessor's, each 0 when absent.
    const char* data = gltf.buffers.at(view["buffer"]).data() + view.value("byteOffset", std::size_t(0)) +
                       accessor.value("byteOffset", std::size_t(0));
    std::vector<std::vector<double>> out(accessor["count"].get<std::size_t>());
    for (std::size_t e = 0; e < out.size(); ++e)
        for (std::size_t k = 0; k < components; ++k) {
            const char* at = data + e * stride + k * size;
            double value = 0;
            if (type == 5126) {
                float f;
                std::memcpy(&f, at, 4);
                value = f;
            } else if (type == 5125) {
                value = word(std::string(at, 4), 0);
            } else if (type == 5123) {
                uint16_t u;
                std::memcpy(&u, at, 2);
                value = u;
            } else if (type == 5120) {
                // Normalized signed bytes map to value / 127, clamped at -1 so that -128 also
                // gives -1. For example, 64 reads as about 0.504.
                value = std::max(static_cast<int8_t>(*at) / 127.0, -1.0);
            } else {
                // Unhandled types such as unsigned byte record a failure and read as 0.
                ADD_FAILURE() << "component type " << type;
            }
            out[e].push_back(value);
        }
    return out;
}

// Multiplies column-major 4×4 matrices as a × b. Element (row r, column c) is at c × 4 + r, summed
// over a's row r against b's column c.
Matrix product(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return m;
}

// Starts from identity or the node's matrix, then overwrites the diagonal with scale (indices 0,
// 5, 10) and the last column with translation. A rotation field fails the check, since it is not
// applied.
Matrix localMatrix(const Json& node)
{
    Matrix m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (node.contains("matrix"))
        for (int i = 0; i < 16; ++i)
            m[i] = node["matrix"][i];
    EXPECT_FALSE(node.contains("rotation"));
    if (node.contains("scale"))
        for (int k = 0; k < 3; ++k)
            m[k * 5] = node["scale"][k];
    if (node.contains("translation"))
        for (int k = 0; k < 3; ++k)
            m[12 + k] = node["translation"][k];
    return m;
}

// Each node's matrix to the world.
std::vector<Matrix> worldMatrices(const Json& json)
{
    // Depth-first walk of the first scene's node tree with an explicit stack. Each node's world
    // matrix is its parent's times its own local matrix, and roots start from identity. Nodes the
    // walk never reaches keep an all-zero matrix.
    const Json& nodes = json["nodes"];
    std::vector<Matrix> world(nodes.size());
    std::vector<std::pair<int, Matrix>> open;
    for (int root : json["scenes"][0]["nodes"])
        open.emplace_back(root, Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    while (!open.empty()) {
        const auto [node, parent] = open.back();
        open.pop_back();
        world[node] = product(parent, localMatrix(nodes[node]));
        for (int child : nodes[node].value("children", Json::array()))
            open.emplace_back(child, world[node]);
    }
    return world;
}

// Transforms p as a point with w = 1 and keeps the x, y and z rows. p must have at least three
// entries.
std::array<double, 3> placed(const Matrix& m, const std::vector<double>& p)
{
    std::array<double, 3> out;
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return out;
}

// Every node's mesh in the compressed file against the plain one's, vertex
// by vertex.
void expectSameGeometry(const Gltf& plain, const Gltf& packed)
{
    // The two files are compared node by node at equal indices, so both must list their nodes in
    // the same order.
    const std::vector<Matrix> plainWorld = worldMatrices(plain.json), packedWorld = worldMatrices(packed.json);
    ASSERT_EQ(plainWorld.size(), packedWorld.size());
    std::size_t vertices = 0;
    for (std::size_t n = 0; n < plainWorld.size(); ++n) {
        const Json& node = plain.json["nodes"][n];
        // A node carries a mesh in the compressed file exactly when it carries one in the plain
        // file.
        ASSERT_EQ(node.contains("mesh"), packed.json["nodes"][n].contains("mesh")) << "node " << n;
        if (!node.contains("mesh"))
            continue;
        // The grid's step: what a node's uniform scale makes of one unit.
        const double step = std::hypot(packedWorld[n][0], packedWorld[n][1], packedWorld[n][2]);
        const Json& mesh = plain.json["meshes"][node["mesh"].get<int>()];
        const Json& packedMesh = packed.json["meshes"][packed.json["nodes"][n]["mesh"].get<int>()];
        // Primitives are paired by their position in each mesh's list.
        ASSERT_EQ(mesh["primitives"].size(), packedMesh["primitives"].size());
        for (std::size_t p = 0; p < mesh["primitives"].size(); ++p) {
            const Json& a = mesh["primitives"][p];
            const Json& b = packedMesh["primitives"][p];
            // Indices must decode identical, since meshoptimizer's index codec loses nothing.
            EXPECT_EQ(elements(plain, a["indices"]), elements(packed, b["indices"])) << "node " << n;
            // Positions count as quantized whenever their component type is not float. Only then
            // do they get half a grid step of slack.
            const bool quantized = packed.json["accessors"][b["attributes"]["POSITION"].get<int>()]["componentType"] != 5126;
            const auto positions = elements(plain, a["attributes"]["POSITION"]);
            const auto packedPositions = elements(packed, b["attributes"]["POSITION"]);
            const auto normals = elements(plain, a["attributes"]["NORMAL"]);
            const auto packedNormals = elements(packed, b["attributes"]["NORMAL"]);
            const auto uv = elements(plain, a["attributes"]["TEXCOORD_0"]);
            const auto packedUv = elements(packed, b["attributes"]["TEXCOORD_0"]);
            ASSERT_EQ(positions.size(), packedPositions.size()) << "node " << n;
            // Viewers and tilesets take the box from the accessor's min and max.
            const Json& packedAccessor = packed.json["accessors"][b["attributes"]["POSITION"].get<int>()];
            // Per axis, the accessor's min and max must equal exactly the extremes of the decoded,
            // still-quantized values.
            for (int k = 0; k < 3; ++k) {
                double low = HUGE_VAL, high = -HUGE_VAL;
                for (const auto& p : packedPositions) {
                    low = std::min(low, p[k]);
                    high = std::max(high, p[k]);
                }
                EXPECT_EQ(packedAccessor["min"][k].get<double>(), low) << "node " << n << " axis " << k;
                EXPECT_EQ(packedAccessor["max"][k].get<double>(), high) << "node " << n << " axis " << k;
            }
            // vertices counts every compared vertex across all nodes, so a file with no geometry
            // fails the final check.
            for (std::size_t v = 0; v < positions.size(); ++v, ++vertices) {
                // Each side goes through its own node's world matrix. This lets the compressed
                // file's dequantising scale, carried in its nodes, be undone before comparing.
                const auto world = placed(plainWorld[n], positions[v]);
                const auto packedAt = placed(packedWorld[n], packedPositions[v]);
                for (int k = 0; k < 3; ++k) {
                    // The tolerance is half a step plus a relative 1e-5. With a step of 0.01 at a
                    // coordinate of 100, that is 0.005 + 0.00101.
                    EXPECT_NEAR(packedAt[k], world[k], (quantized ? step / 2 : 0) + 1e-5 * (1 + std::abs(world[k])))
                        << "node " << n << " vertex " << v << " axis " << k;
                    // 8 bits of each octahedral coordinate.
                    EXPECT_NEAR(packedNormals[v][k], normals[v][k], 2 / 127.0) << "node " << n << " vertex " << v;
                }
                // A step of 14 bits of mantissa (one of them the sign) beside
                // the exponent of the larger coordinate. meshoptimizer 0.18
                // takes the exponent of 0 as that of 1, so a coordinate
                // beside a 0 is on the grid of 1.
                const double uvStep = std::max({std::abs(uv[v][0]), std::abs(uv[v][1]), 1.0}) / 4096;
                // For the pyramid's (0.3, 2.7), the step is 2.7 / 4096, about 0.00066. For (0.5,
                // 0.25), the floor of 1 gives 1 / 4096.
                for (int k = 0; k < 2; ++k)
                    EXPECT_NEAR(packedUv[v][k], uv[v][k], uvStep + 1e-9) << "node " << n << " vertex " << v;
            }
            // Feature ids are compared exactly, and only where the plain primitive has them.
            if (a["attributes"].contains("_FEATURE_ID_0")) {
                EXPECT_EQ(elements(plain, a["attributes"]["_FEATURE_ID_0"]),
                          elements(packed, b["attributes"]["_FEATURE_ID_0"]));
            }
        }
    }
    // Guards against every node lacking a mesh, which would pass all the checks above vacuously.
    EXPECT_GT(vertices, 0u);
}

// A tetrahedron-like mesh of two triangles, in its own frame.
uint32_t pyramidMesh()
{
    ComponentMesh mesh;
    mesh.name = "pyramid.obj";
    MeshPart part;
    // The normals are unit length; for example, 0.48² + 0.6² + 0.64² = 1. The texture coordinates
    // go past 1 and below 0, so the uv step check meets values larger than one.
    part.vertices = {{{0, 0, 0}, {0, 0.6f, 0.8f}, {0, 0}},
                     {{2, 0, 0}, {0.6f, 0, 0.8f}, {1, 0}},
                     {{0, 1, 0.5f}, {0.48f, 0.6f, 0.64f}, {0.3f, 2.7f}},
                     {{1, 1, -0.5f}, {0, -1, 0}, {-1.5f, 0.25f}}};
    // Two triangles sharing the edge between vertices 0 and 2.
    part.indices = {0, 1, 2, 0, 2, 3};
    mesh.parts = {part};
    mesh.finish();
    // The returned id is what a component's mesh field refers to.
    return addMesh(mesh);
}

// A brick-textured cube of edge size at (x, y, z), filed under symbol.
BuildingComponent box(const char* symbol, float x, float y, float z, float size)
{
    BuildingComponent c;
    c.symbol = "terminal";
    c.texturedSymbol = symbol;
    c.texture = "brick.bmp";
    c.position[0] = x, c.position[1] = y, c.position[2] = z;
    c.size[0] = c.size[1] = c.size[2] = size;
    return c;
}

// A symbol whose node holds both boxes and placed meshes: the placed meshes'
// nodes sit under the node that scales the boxes' grid back.
std::vector<Building> boxesAndMeshes()
{
    const uint32_t mesh = pyramidMesh();
    BuildingComponent turned = box("window", 3, 1, 2, 2);
    turned.mesh = mesh;
    // Turned 30 degrees about y, so its placement is more than a scale and a shift.
    turned.rotation[1] = 30;
    BuildingComponent flat = box("window", 9, 1, -4, 2);
    flat.mesh = mesh;
    // A zero depth and no turn. This is the second kind of placement under the same window symbol
    // as the turned carrier.
    flat.size[2] = 0;
    // Window boxes spread as far as (140, 12, -60) beside the meshes, and the wall box adds a
    // second symbol.
    Building lot({box("window", 0, 0, 0, 1), turned, box("window", 140, 12, -60, 3), flat, box("wall", 5, 0, 5, 4)});
    lot.lot[0] = 2, lot.lot[1] = 3;
    return {lot};
}

// One primitive of more vertices than 16-bit indices reach.
std::vector<Building> manyBoxes()
{
    std::vector<BuildingComponent> boxes;
    // Lays 3000 unit boxes on a 60 × 50 grid, 2 apart on x and z. For example, box 61 sits at (2,
    // 0, 2).
    for (int i = 0; i < 3000; ++i)
        boxes.push_back(box("wall", static_cast<float>(i % 60) * 2, 0, static_cast<float>(i / 60) * 2, 1));
    return {Building(std::move(boxes))};
}

struct Case {
    const char* what;
    // Builds the scene afresh each time it is called.
    std::vector<Building> (*scene)();
    const char* extension;
    double smallerBy;  // at least, without images; 0: a scene too small to tell
};

std::vector<Building> townhouses()
{
    // Six lots, three by two, so the grammar path must resolve from the working directory.
    return cityLots("grammars/townhouse.grammar", 3, 2);
}

// The bytes of a .glb or .gltf but its images.
std::size_t geometryBytes(const Gltf& gltf, const std::string& folder, const std::string& name)
{
    // Images embedded through a bufferView are subtracted so that only geometry is compared.
    std::size_t images = 0;
    for (const Json& image : gltf.json.value("images", Json::array()))
        if (image.contains("bufferView"))
            images += gltf.json["bufferViews"][image["bufferView"].get<int>()]["byteLength"].get<std::size_t>();
    std::size_t total = fileText(folder + "/" + name).size();
    // Only buffer 0's file is added for a .gltf. The compressed file's fallback buffer has no uri
    // and no bytes on disk.
    if (gltf.json["buffers"][0].contains("uri"))
        total += gltf.buffers[0].size();
    return total - images;
}

}  // namespace

TEST(CompressedExport, DecodesToThePlainFileWithinTheQuantisationStep)
{
    // The middle case writes .gltf files with separate buffers, and its ratio of 0 leaves its size
    // unchecked.
    const Case cases[] = {
        {"the townhouse city", townhouses, ".glb", 4},
        {"boxes and placed meshes in one symbol", boxesAndMeshes, ".gltf", 0},
        {"a primitive past 16-bit indices", manyBoxes, ".glb", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Building> scene = c.scene();
        TempFolder folder;
        const std::string plainName = std::string("plain") + c.extension, packedName = std::string("packed") + c.extension;
        // Stdout is captured and dropped around both exports so their messages stay out of the
        // test log.
        testing::internal::CaptureStdout();
        const ExportResult plainResult = exportScene(scene, folder / plainName);
        // The same scene written again; the extra arguments 2 and true give the compressed file
        // checked below.
        const ExportResult packedResult = exportScene(scene, folder / packedName, 2, true);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(plainResult.written) << plainResult.error;
        ASSERT_TRUE(packedResult.written) << packedResult.error;
        EXPECT_EQ(packedResult.components, plainResult.components);

        const Gltf plain = load(folder.path(), plainName), packed = load(folder.path(), packedName);
        const Json both = {"EXT_meshopt_compression", "KHR_mesh_quantization"};
        EXPECT_EQ(packed.json["extensionsUsed"], both);
        EXPECT_EQ(packed.json["extensionsRequired"], both);
        // Exactly two buffers: 0 holds the compressed bytes, and 1 only declares the size of the
        // fallback.
        ASSERT_EQ(packed.json["buffers"].size(), 2u);
        EXPECT_FALSE(packed.json["buffers"][1].contains("uri")) << "the fallback buffer has no data";
        EXPECT_EQ(packed.json["buffers"][1]["extensions"]["EXT_meshopt_compression"]["fallback"], true);
        // A view lies in buffer 1 exactly when it has extensions, so every compressed view decodes
        // into the fallback and nothing else lives there.
        for (const Json& view : packed.json["bufferViews"])
            EXPECT_EQ(view["buffer"] == 1, view.contains("extensions")) << view;
        // The plain file must use no extensions, so the comparison is against unquantized data.
        EXPECT_FALSE(plain.json.contains("extensionsUsed"));
        expectSameGeometry(plain, packed);

        // Ratio of plain to compressed geometry bytes. For example, 400 KB against 100 KB gives 4,
        // the least either .glb case allows.
        const double smaller = static_cast<double>(geometryBytes(plain, folder.path(), plainName)) /
                               static_cast<double>(geometryBytes(packed, folder.path(), packedName));
        EXPECT_GE(smaller, c.smallerBy) << "times smaller";
    }
}

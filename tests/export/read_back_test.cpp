// A city written by each writer and read back, every element: each
// triangle's corners (position, normal, texture coordinates and in glTF the
// component id), found through the file's indices, equal the mesh the writer
// was given (buildLotMesh), lot by lot, symbol by symbol, texture by texture.
// Counts alone pass when two primitives of one size exchange their data or a
// face takes its neighbour's coordinates; this does not.
#include "export/mesh.h"
#include "export/scene_writer.h"

#include "tests/export/city_lots.h"
#include "tests/temp_file.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <array>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One corner of a triangle as a file gives it: x y z, nx ny nz, s t, id.
using Corner = std::array<float, 9>;
using Triangle = std::array<Corner, 3>;

// Floats equal bit for bit, so that -0.0 and 0.0 differ.
bool sameBits(const Triangle& a, const Triangle& b)
{
    // memcmp compares the bytes of all 27 floats in order. A NaN therefore matches the same NaN,
    // and 0.0 differs from -0.0, unlike ==.
    return std::memcmp(a.data(), b.data(), sizeof(Triangle)) == 0;
}

// Used only in failure messages: each corner's nine values inside parentheses.
std::string describe(const Triangle& t)
{
    std::ostringstream text;
    for (const Corner& c : t) {
        text << "(";
        for (float f : c)
            text << " " << f;
        text << " )";
    }
    return text.str();
}

// The triangles a primitive stands for, quad corners (0, 1, 2) and (0, 2, 3),
// as a format holds them: glTF's t flipped (its images start at the top) and
// its component ids; OBJ has neither.
std::vector<Triangle> trianglesOf(const MeshPrimitive& p, bool flipT, bool withId)
{
    std::vector<Triangle> triangles;
    // Reads vertex v from the parallel arrays: 3 floats per vertex in positions and normals, 2 in
    // texCoords, 1 in componentIds.
    auto corner = [&](std::size_t v) {
        Corner c{};
        for (int k = 0; k < 3; ++k) {
            c[k] = p.positions[v * 3 + k];
            c[3 + k] = p.normals[v * 3 + k];
        }
        c[6] = p.texCoords[v * 2];
        // glTF t counts from the image's top, so the expected value is 1 - t: a t of 0.25 is read
        // back as 0.75.
        c[7] = flipT ? 1.0f - p.texCoords[v * 2 + 1] : p.texCoords[v * 2 + 1];
        // OBJ has no ids and readObj stores 0 there, so both sides hold 0.0f.
        c[8] = withId ? p.componentIds[v] : 0.0f;
        return c;
    };
    // Quad q owns vertices 4q to 4q+3. Quad 2, for example, gives triangles (8, 9, 10) and (8, 10,
    // 11).
    for (std::size_t q = 0; q < p.quadCount(); ++q)
        for (const auto& t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}})
            triangles.push_back({corner(q * 4 + t[0]), corner(q * 4 + t[1]), corner(q * 4 + t[2])});
    return triangles;
}

void expectSameTriangles(const std::vector<Triangle>& read, const std::vector<Triangle>& written,
                         const std::string& where)
{
    // Sizes come first so that read[t] and written[t] below stay in range. An ASSERT here ends
    // only this helper.
    ASSERT_EQ(read.size(), written.size()) << where;
    // Stops at the first triangle that differs, giving one message per primitive rather than one
    // per triangle.
    for (std::size_t t = 0; t < read.size(); ++t)
        ASSERT_TRUE(sameBits(read[t], written[t]))
            << where << ", triangle " << t << ": read " << describe(read[t]) << ", written " << describe(written[t]);
}

// Lots 4 by 3 of the townhouse city: turned roofs and pipes, flat walls,
// many symbols and textures.
std::vector<Building> city()
{
    // 4 by 3 lots make the 12 buildings the test expects.
    return cityLots("grammars/townhouse.grammar", 4, 3);
}

void write(const std::vector<Building>& scene, const std::string& path)
{
    // The export's console lines are captured and dropped. GetCapturedStdout ends the capture, and
    // it must end before the next write captures again.
    testing::internal::CaptureStdout();
    const ExportResult result = exportScene(scene, path);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.written) << result.error;
}

// glTF: an accessor's elements, whatever its view's stride.
template <typename T>
std::vector<T> elements(const tinygltf::Model& model, int index, int perElement)
{
    // at() throws on an index past the model's arrays, so a bad reference in the file fails the
    // test rather than reading out of range.
    const tinygltf::Accessor& accessor = model.accessors.at(index);
    const tinygltf::BufferView& view = model.bufferViews.at(accessor.bufferView);
    const std::vector<unsigned char>& buffer = model.buffers.at(view.buffer).data;
    const std::size_t size = sizeof(T) * perElement;
    // A byteStride of 0 means the elements are packed, so the step is the element size: 12 bytes
    // for three floats.
    const std::size_t stride = view.byteStride ? view.byteStride : size;
    std::vector<T> values(accessor.count * perElement);
    for (std::size_t e = 0; e < accessor.count; ++e) {
        // With a view at 1000, an accessor at 24 and a stride of 12, element 2 starts at 1048.
        const std::size_t at = view.byteOffset + accessor.byteOffset + e * stride;
        EXPECT_LE(at + size, buffer.size());
        // Returns an empty vector before any read past the buffer. The callers' size checks then
        // fail on the short result.
        if (at + size > buffer.size())
            return {};
        std::memcpy(&values[e * perElement], &buffer[at], size);
    }
    return values;
}

std::vector<Triangle> trianglesOf(const tinygltf::Model& model, const tinygltf::Primitive& primitive)
{
    // Only triangle lists with 32-bit indices are read. elements<uint32_t> would misread 16-bit
    // indices.
    EXPECT_EQ(primitive.mode, TINYGLTF_MODE_TRIANGLES);
    EXPECT_EQ(model.accessors.at(primitive.indices).componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
    const std::vector<float> positions = elements<float>(model, primitive.attributes.at("POSITION"), 3);
    const std::vector<float> normals = elements<float>(model, primitive.attributes.at("NORMAL"), 3);
    const std::vector<float> uv = elements<float>(model, primitive.attributes.at("TEXCOORD_0"), 2);
    const std::vector<float> ids = elements<float>(model, primitive.attributes.at("_FEATURE_ID_0"), 1);
    const std::vector<uint32_t> indices = elements<uint32_t>(model, primitive.indices, 1);
    EXPECT_EQ(indices.size() % 3, 0u);
    std::vector<Triangle> triangles;
    // Takes whole triplets only; a trailing partial one was already reported by the modulo check.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        Triangle triangle;
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = indices[t + k];
            // Stops at the first index past the ids, or when normals and positions, or texture
            // pairs and ids, differ in count.
            if (v >= ids.size() || normals.size() != positions.size() || uv.size() / 2 != ids.size()) {
                ADD_FAILURE() << "index " << v << " beyond the attributes";
                return triangles;
            }
            triangle[k] = {positions[v * 3], positions[v * 3 + 1], positions[v * 3 + 2],
                           normals[v * 3], normals[v * 3 + 1], normals[v * 3 + 2],
                           uv[v * 2], uv[v * 2 + 1], ids[v]};
        }
        triangles.push_back(triangle);
    }
    return triangles;
}

// Expects one scene whose root nodes are the lots in scene order. Each lot's children are its
// symbols in mesh order, and each symbol's mesh primitives follow the same order as the mesh's
// primitives.
void expectGltfHolds(const std::string& path, bool binary, const std::vector<Building>& scene)
{
    tinygltf::TinyGLTF gltf;
    tinygltf::Model model;
    std::string error, warning;
    ASSERT_TRUE(binary ? gltf.LoadBinaryFromFile(&model, &error, &warning, path)
                       : gltf.LoadASCIIFromFile(&model, &error, &warning, path))
        << error;
    ASSERT_EQ(model.scenes.size(), 1u);
    const std::vector<int>& lots = model.scenes[0].nodes;
    ASSERT_EQ(lots.size(), scene.size()) << path;
    for (std::size_t l = 0; l < scene.size(); ++l) {
        // The expected data is built again from the same building that was written.
        const LotMesh mesh = buildLotMesh(scene[l]);
        const tinygltf::Node& lot = model.nodes.at(lots[l]);
        EXPECT_EQ(lot.name, lotName(mesh.lot));
        ASSERT_EQ(lot.children.size(), mesh.symbols.size()) << lot.name;
        for (std::size_t s = 0; s < mesh.symbols.size(); ++s) {
            const SymbolMesh& symbol = mesh.symbols[s];
            const tinygltf::Node& node = model.nodes.at(lot.children[s]);
            const std::string where = path + " " + lot.name + " " + symbol.symbol;
            EXPECT_EQ(node.name, symbol.symbol) << where;
            // A symbol whose components have no faces still has its node, with no mesh, which
            // tinygltf gives as -1.
            if (symbol.primitives.empty()) {
                EXPECT_EQ(node.mesh, -1) << where;
                continue;
            }
            const tinygltf::Mesh& part = model.meshes.at(node.mesh);
            ASSERT_EQ(part.primitives.size(), symbol.primitives.size()) << where;
            for (std::size_t p = 0; p < symbol.primitives.size(); ++p) {
                const MeshPrimitive& written = symbol.primitives[p];
                const tinygltf::Material& material = model.materials.at(part.primitives[p].material);
                // The material is named by its texture, with " double-sided" appended when the
                // primitive is double-sided, e.g. "brick.bmp double-sided".
                EXPECT_EQ(material.name, written.doubleSided ? written.texture + " double-sided" : written.texture.str())
                    << where;
                EXPECT_EQ(material.doubleSided, written.doubleSided) << where;
                // The expected triangles carry t flipped and the component ids, as the glTF file
                // holds them.
                expectSameTriangles(trianglesOf(model, part.primitives[p]), trianglesOf(written, true, true),
                                    where + " " + written.texture);
            }
        }
    }
}

// OBJ as a reader takes it: objects, their groups, and the faces after each
// usemtl, every corner found through its v/vt/vn indices.
struct ObjPrimitive {
    // The name given after usemtl.
    std::string material;
    std::vector<Triangle> triangles;  // each quad as (0, 1, 2), (0, 2, 3)
};
struct ObjGroup {
    std::string name;
    std::vector<ObjPrimitive> primitives;
};
struct ObjObject {
    std::string name;
    std::vector<ObjGroup> groups;
};

// v, vt and vn are numbered from 1 across the whole file, not per object, so the three lists live
// outside the object loop.
std::vector<ObjObject> readObj(const std::string& path)
{
    std::vector<ObjObject> objects;
    std::vector<std::array<float, 3>> v, vn;
    std::vector<std::array<float, 2>> vt;
    std::istringstream lines(fileText(path));
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string word;
        // An empty line leaves word empty and matches no branch. So do lines such as comments and
        // mtllib, which are skipped.
        words >> word;
        if (word == "v" || word == "vn") {
            std::array<float, 3> xyz;
            words >> xyz[0] >> xyz[1] >> xyz[2];
            (word == "v" ? v : vn).push_back(xyz);
        } else if (word == "vt") {
            std::array<float, 2> st;
            words >> st[0] >> st[1];
            vt.push_back(st);
        } else if (word == "o") {
            objects.push_back({});
            words >> objects.back().name;
        } else if (word == "g") {
            // A group before any object is a failure. The early return keeps back() off an empty
            // vector.
            EXPECT_FALSE(objects.empty()) << path << ":" << number;
            if (objects.empty())
                return objects;
            objects.back().groups.push_back({});
            words >> objects.back().groups.back().name;
        } else if (word == "usemtl") {
            EXPECT_FALSE(objects.empty() || objects.back().groups.empty()) << path << ":" << number;
            if (objects.empty() || objects.back().groups.empty())
                return objects;
            objects.back().groups.back().primitives.push_back({});
            words >> objects.back().groups.back().primitives.back().material;
        } else if (word == "f") {
            EXPECT_FALSE(objects.empty() || objects.back().groups.empty() ||
                         objects.back().groups.back().primitives.empty())
                << path << ":" << number;
            if (objects.empty() || objects.back().groups.empty() || objects.back().groups.back().primitives.empty())
                return objects;
            std::vector<Corner> corners;
            std::string ref;
            while (words >> ref) {
                unsigned long iv = 0, ivt = 0, ivn = 0;
                // Only the v/vt/vn form is accepted. "7/3/2" takes position 7, texture 3 and
                // normal 2, counted from 1, and each must already have been read.
                if (std::sscanf(ref.c_str(), "%lu/%lu/%lu", &iv, &ivt, &ivn) != 3 || iv < 1 || iv > v.size() ||
                    ivt < 1 || ivt > vt.size() || ivn < 1 || ivn > vn.size()) {
                    ADD_FAILURE() << path << ":" << number << ": " << ref << " is not an index of what came before";
                    return objects;
                }
                const auto& p = v[iv - 1];
                const auto& n = vn[ivn - 1];
                const auto& t = vt[ivt - 1];
                corners.push_back({p[0], p[1], p[2], n[0], n[1], n[2], t[0], t[1], 0.0f});
            }
            std::vector<Triangle>& triangles = objects.back().groups.back().primitives.back().triangles;
            // A quad a b c d gives (a, b, c) and (a, c, d), the split trianglesOf uses, so one
            // quad face lines up with its expected pair.
            for (std::size_t k = 1; k + 1 < corners.size(); ++k)  // a fan, as readers split polygons
                triangles.push_back({corners[0], corners[k], corners[k + 1]});
        }
    }
    return objects;
}

void expectObjHolds(const std::string& path, const std::vector<Building>& scene)
{
    const std::vector<ObjObject> objects = readObj(path);
    // One object per lot, in scene order.
    ASSERT_EQ(objects.size(), scene.size()) << path;
    std::map<std::string, std::string> materialOf;  // texture to the material that stands for it
    for (std::size_t l = 0; l < scene.size(); ++l) {
        const LotMesh mesh = buildLotMesh(scene[l]);
        const ObjObject& object = objects[l];
        EXPECT_EQ(object.name, lotName(mesh.lot));
        std::vector<const SymbolMesh*> shown;  // symbols with faces: OBJ has no empty groups
        for (const SymbolMesh& symbol : mesh.symbols)
            if (!symbol.primitives.empty())
                shown.push_back(&symbol);
        ASSERT_EQ(object.groups.size(), shown.size()) << object.name;
        for (std::size_t s = 0; s < shown.size(); ++s) {
            const ObjGroup& group = object.groups[s];
            const std::string where = path + " " + object.name + " " + shown[s]->symbol;
            // The group holds the symbol's name as safeName gives it.
            EXPECT_EQ(group.name, safeName(shown[s]->symbol)) << where;
            ASSERT_EQ(group.primitives.size(), shown[s]->primitives.size()) << where;
            for (std::size_t p = 0; p < group.primitives.size(); ++p) {
                const MeshPrimitive& written = shown[s]->primitives[p];
                // One material per texture, the same in every lot.
                const auto [entry, added] = materialOf.emplace(written.texture, group.primitives[p].material);
                EXPECT_EQ(group.primitives[p].material, entry->second) << where << " " << written.texture;
                expectSameTriangles(group.primitives[p].triangles, trianglesOf(written, false, false),
                                    where + " " + written.texture);
            }
        }
    }
    // Maps the other way: a material named for a second texture fails emplace.
    std::map<std::string, std::string> textureOf;
    for (const auto& [texture, material] : materialOf)
        EXPECT_TRUE(textureOf.emplace(material, texture).second) << "two textures share material " << material;
}

}  // namespace

// One city is written as .glb, .gltf and .obj into one folder. Each file is read back right after
// it is written.
TEST(ReadBack, EveryTriangleOfACityIsTheOneWritten)
{
    const std::vector<Building> scene = city();
    ASSERT_EQ(scene.size(), 12u);
    TempFolder folder;
    write(scene, folder / "city.glb");
    expectGltfHolds(folder / "city.glb", true, scene);
    write(scene, folder / "city.gltf");
    expectGltfHolds(folder / "city.gltf", false, scene);
    write(scene, folder / "city.obj");
    expectObjHolds(folder / "city.obj", scene);
}

// The export writers on what grammars make: grammar text, one building and
// two city lots derived from it, each written as .glb, .gltf and .obj into a
// temporary folder, then read back and checked as a reader would: every
// accessor within its buffer, indices within their vertices, every face
// within the vertices before it, no number that is not finite, and as many
// vertices in each file as the meshes hold.
#include "tests/fuzz/fuzz_support.h"

#include "engine/city.h"
#include "session/commands.h"
#include "engine/derivation.h"
#include "export/mesh.h"
#include "export/scene_writer.h"
#include "export/staged_files.h"
#include "grammar/parser.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

namespace {

// Every failed check ends here. The message goes to stderr and abort stops the process, so
// libFuzzer records the input as a crash and keeps it for replay.
[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "export check failed: %s\n", what.c_str());
    std::abort();
}

void require(bool holds, const std::string& what)
{
    // The caller builds the message string even when the check holds, so checks inside loops pay
    // for it on every pass.
    if (!holds)
        fail(what);
}

// --- glTF ---------------------------------------------------------------

// Images are checked for being there, not decoded: the writer made them
// from images FreeImage read.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*)
{
    // Returning true tells tinygltf the image loaded, so loading goes on with the image bytes left
    // undecoded.
    return true;
}

std::size_t elementSize(const tinygltf::Accessor& accessor)
{
    // The bytes of one element are the component size times the components per element; for
    // example, a float VEC3 takes 4 × 3 = 12 bytes.
    return static_cast<std::size_t>(tinygltf::GetComponentSizeInBytes(accessor.componentType)) *
           static_cast<std::size_t>(tinygltf::GetNumComponentsInType(accessor.type));
}

// The accessor's bytes, checked to lie within its view and buffer.
const unsigned char* accessorData(const tinygltf::Model& model, int index, std::size_t& stride)
{
    // Each index along accessor, view and buffer is range-checked before it is used, so a broken
    // file aborts with a message instead of reading out of bounds.
    require(index >= 0 && index < static_cast<int>(model.accessors.size()), "accessor index out of range");
    const tinygltf::Accessor& accessor = model.accessors[index];
    require(accessor.bufferView >= 0 && accessor.bufferView < static_cast<int>(model.bufferViews.size()),
            "accessor without a buffer view");
    const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
    require(view.buffer >= 0 && view.buffer < static_cast<int>(model.buffers.size()), "view without a buffer");
    const std::vector<unsigned char>& buffer = model.buffers[view.buffer].data;
    require(view.byteOffset + view.byteLength <= buffer.size(), "buffer view beyond its buffer");
    const std::size_t size = elementSize(accessor);
    // A byteStride of zero means the elements are tightly packed, so the stride is then the
    // element size itself.
    stride = view.byteStride ? view.byteStride : size;
    // The last element starts at byteOffset + stride × (count − 1) and must end inside the view.
    // For example, ten tightly packed float VEC3s at offset 0 need 9 × 12 + 12 = 120 bytes. A
    // count of zero skips the test, so count − 1 is never taken on zero.
    require(accessor.count == 0 || accessor.byteOffset + stride * (accessor.count - 1) + size <= view.byteLength,
            "accessor beyond its buffer view");
    // The pointer addresses the first element; callers step from it by the stride returned through
    // the reference.
    return buffer.data() + view.byteOffset + accessor.byteOffset;
}

void requireFiniteFloats(const tinygltf::Model& model, int index, const char* what)
{
    const tinygltf::Accessor& accessor = model.accessors[index];
    // Every attribute this is called on must be float, including _FEATURE_ID_0.
    require(accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT, std::string(what) + " is not float");
    std::size_t stride = 0;
    const unsigned char* data = accessorData(model, index, stride);
    const int components = tinygltf::GetNumComponentsInType(accessor.type);
    for (std::size_t e = 0; e < accessor.count; ++e)
        for (int k = 0; k < components; ++k) {
            float value;
            // memcpy reads each float from bytes that need not be aligned for a float.
            std::memcpy(&value, data + e * stride + k * sizeof(float), sizeof value);
            require(std::isfinite(value), std::string(what) + " holds a number that is not finite");
        }
}

// The vertices of every primitive; fails on anything a reader would trip on.
std::size_t checkGltf(const tinygltf::Model& model)
{
    std::size_t vertices = 0;
    for (const tinygltf::Mesh& mesh : model.meshes)
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            for (const char* name : {"POSITION", "NORMAL", "TEXCOORD_0", "_FEATURE_ID_0"})
                require(primitive.attributes.count(name) == 1, std::string("primitive without ") + name);
            const int position = primitive.attributes.at("POSITION");
            // POSITION's count is the vertex count that every other attribute must match and every
            // index must stay below.
            const std::size_t count = model.accessors[position].count;
            for (const auto& [name, accessor] : primitive.attributes) {
                // Going through requireFiniteFloats also bounds-checks each attribute's accessor
                // against its view and buffer.
                requireFiniteFloats(model, accessor, name.c_str());
                require(model.accessors[accessor].count == count, name + " count differs from POSITION's");
            }
            const tinygltf::Accessor& positions = model.accessors[position];
            require(positions.minValues.size() == 3 && positions.maxValues.size() == 3, "POSITION without bounds");
            for (int k = 0; k < 3; ++k)
                require(std::isfinite(positions.minValues[k]) && std::isfinite(positions.maxValues[k]),
                        "POSITION bounds not finite");
            require(primitive.material >= 0 && primitive.material < static_cast<int>(model.materials.size()),
                    "primitive without its material");

            // at throws on an index outside the accessors, so a primitive without indices does not
            // reach the checks below.
            const tinygltf::Accessor& indices = model.accessors.at(primitive.indices);
            require(indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, "indices not 32-bit");
            // Primitives are taken as triangle lists, so the index count must be a multiple of
            // three.
            require(indices.count % 3 == 0, "indices not whole triangles");
            std::size_t stride = 0;
            const unsigned char* data = accessorData(model, primitive.indices, stride);
            for (std::size_t i = 0; i < indices.count; ++i) {
                std::uint32_t index;
                std::memcpy(&index, data + i * stride, sizeof index);
                require(index < count, "index beyond the primitive's vertices");
            }
            // Vertices are summed over all primitives of all meshes; the caller compares the total
            // with what the scene's meshes hold.
            vertices += count;
        }
    for (const tinygltf::Node& node : model.nodes) {
        // A mesh index of −1 marks a node without a mesh.
        require(node.mesh >= -1 && node.mesh < static_cast<int>(model.meshes.size()), "node's mesh out of range");
        for (int child : node.children)
            require(child >= 0 && child < static_cast<int>(model.nodes.size()), "node's child out of range");
    }
    for (const tinygltf::Texture& texture : model.textures)
        require(texture.source >= 0 && texture.source < static_cast<int>(model.images.size()),
                "texture without its image");
    return vertices;
}

void checkGltfFile(const std::string& path, bool binary, std::size_t vertices)
{
    tinygltf::TinyGLTF gltf;
    gltf.SetImageLoader(skipImage, nullptr);
    tinygltf::Model model;
    std::string error, warning;
    // The binary flag picks the .glb loader; otherwise the text .gltf loader runs.
    const bool loaded = binary ? gltf.LoadBinaryFromFile(&model, &error, &warning, path)
                               : gltf.LoadASCIIFromFile(&model, &error, &warning, path);
    require(loaded, path + " does not load: " + error);
    require(checkGltf(model) == vertices, path + " holds other vertices than the meshes");
}

// --- OBJ ----------------------------------------------------------------

// Whitespace-separated words of a line.
std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string word; in >> word;)
        result.push_back(word);
    return result;
}

bool finiteNumber(const std::string& word)
{
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    // Requiring end to reach the terminator rejects words with trailing characters, such as
    // "1.5x", as well as words strtof cannot read at all.
    return *end == '\0' && std::isfinite(value);
}

// A face corner "v/vt/vn" within the lines read so far.
void checkCorner(const std::string& corner, const std::size_t counts[3])
{
    std::size_t start = 0;
    for (int k = 0; k < 3; ++k) {
        // The first two parts end at a slash and the last runs to the end of the corner; for
        // example, "12/7/3" gives 12, 7 and 3.
        const std::size_t slash = k < 2 ? corner.find('/', start) : corner.size();
        require(slash != std::string::npos, "face corner " + corner + " is not v/vt/vn");
        // strtoul stops at the first non-digit, so a part without digits yields 0, which the range
        // check below rejects.
        const unsigned long index = std::strtoul(corner.substr(start, slash - start).c_str(), nullptr, 10);
        // OBJ indices start at 1 and may only refer to lines already read: counts[k] holds the
        // number of v, vt or vn lines seen before this face.
        require(index >= 1 && index <= counts[k], "face corner " + corner + " refers beyond its lines");
        start = slash + 1;
    }
}

void checkObjFile(const TempFolder& folder, const std::string& name, std::size_t vertices)
{
    std::set<std::string> materials;
    // The MTL file is read first, so that usemtl lines can be matched against its newmtl names.
    // Its name is the OBJ's stem with .mtl.
    std::istringstream mtl(fileText(folder / (stemOf(name) + ".mtl")));
    for (std::string line; std::getline(mtl, line);) {
        const std::vector<std::string> w = words(line);
        if (!w.empty() && w[0] == "newmtl" && w.size() == 2)
            materials.insert(w[1]);
        if (!w.empty() && w[0] == "map_Kd")
            require(w.size() == 2 && std::filesystem::is_regular_file(folder / w[1]), "map_Kd names no file");
    }

    std::size_t counts[3] = {0, 0, 0};  // v, vt, vn
    const char* const kinds[3] = {"v", "vt", "vn"};
    // The count of numbers after each keyword: v takes x y z, vt takes u v, vn takes x y z.
    const std::size_t numbers[3] = {3, 2, 3};
    std::istringstream obj(fileText(folder / name));
    for (std::string line; std::getline(obj, line);) {
        const std::vector<std::string> w = words(line);
        if (w.empty() || w[0] == "#" || w[0] == "o" || w[0] == "g")
            continue;
        if (w[0] == "mtllib") {
            require(w.size() == 2 && std::filesystem::is_regular_file(folder / w[1]), "mtllib names no file");
        } else if (w[0] == "usemtl") {
            require(w.size() == 2 && materials.count(w[1]) == 1, "usemtl names no material of the MTL file");
        } else if (w[0] == "f") {
            // Five words are the "f" keyword plus four corners.
            require(w.size() == 5, "face is not a quad");
            for (std::size_t c = 1; c < w.size(); ++c)
                checkCorner(w[c], counts);
        } else {
            int kind = 0;
            // The linear search maps the keyword to its index in kinds; a value of 3 means it is
            // none of them.
            while (kind < 3 && w[0] != kinds[kind])
                ++kind;
            require(kind < 3, "unknown OBJ line: " + line);
            require(w.size() == numbers[kind] + 1, "wrong count of numbers: " + line);
            for (std::size_t k = 1; k < w.size(); ++k)
                require(finiteNumber(w[k]), "not a finite number: " + line);
            ++counts[kind];
        }
    }
    // Only v and vt lines must match the mesh vertices. The number of vn lines is not compared,
    // only bounded through the face corners.
    require(counts[0] == vertices && counts[1] == vertices, "OBJ holds other vertices than the meshes");
}

// --- The scene ----------------------------------------------------------

// Writes the scene in every format and checks what was written.
void exportAndCheck(const std::vector<Building>& scene)
{
    std::size_t components = 0, vertices = 0;
    for (const Building& building : scene) {
        components += building.components.size();
        // The expected vertex count takes four vertices per quad, the same count checkGltf and
        // checkObjFile demand of every file.
        vertices += buildLotMesh(building).quadCount() * 4;
    }
    // The folder and its textures/ persist across inputs; only the scene files are removed at the
    // end.
    const TempFolder& folder = fuzzFolder();
    for (const char* name : {"scene.glb", "scene.gltf", "scene.obj"}) {
        ExportResult result;
        {
            // Texture images are read from textures/ under the working folder.
            const WorkingFolderOf inFolder(folder);
            // The block scope ends the WorkingFolderOf before the checks, which use full paths, so
            // the previous working folder is restored right after each write.
            result = exportScene(scene, folder / name);
        }
        require(result.written, std::string(name) + " not written: " + result.error);
        // Each component is either written or counted as not finite, so the two counts together
        // must give the total derived.
        require(result.components + result.notFinite == components, "components lost in " + std::string(name));
        if (std::strstr(name, ".obj"))
            checkObjFile(folder, name, vertices);
        else
            checkGltfFile(folder / name, std::strstr(name, ".glb") != nullptr, vertices);
    }
    // Compressed, whatever the numbers: written whole, every component counted.
    {
        const WorkingFolderOf inFolder(folder);
        // The compressed file is only checked for being written and counted, not read back.
        const ExportResult packed = exportScene(scene, folder / "scene_compressed.glb", 1, true);
        require(packed.written, "compressed scene.glb not written: " + packed.error);
        require(packed.components + packed.notFinite == components, "components lost in compressed scene.glb");
    }
    // Nothing but what the writers name stays behind, and it goes before the next input.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string file = entry.path().filename().string();
        // rfind at position 0 tests for the "scene" prefix. textures/ stays for the next input,
        // and every other file is removed.
        require(file == "textures" || file.rfind("scene", 0) == 0, "temporary file left behind: " + file);
        if (file != "textures")
            std::filesystem::remove(entry.path());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silenceConsole();
    resetEngine();
    // fmemopen lets the parser read the input bytes as a FILE; the const_cast only fits its
    // signature, since the mode is read-only.
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (!file)
        return 0;
    auto grammar = std::make_unique<Grammar>();
    // Zeroing ruleCount first keeps the release loop at the end to rules the parser added, whether
    // or not parsing succeeded.
    grammar->ruleCount = 0;
    if (parseGrammar(file, *grammar) == PARSE_OK) {
        // Guards low enough that three lots in three files take milliseconds.
        std::vector<Building> scene;
        // derivationLimits is a shared setting, so each limit is set just before the derivation it
        // guards; the single building is allowed more components than the city lots.
        derivationLimits.components = 300;
        scene.emplace_back(derive(*grammar, makeLot(0, 0, 0)));
        derivationLimits.components = 100;
        CityDerivation city(*grammar, 1);
        for (int k = 0; k < 2; ++k)
            scene.push_back(city.lot(k, cityGridSize - 1));
        exportAndCheck(scene);
    }
    // The file is closed and the rules are released on both the parsed and the failed path; the
    // Grammar itself is freed by its unique_ptr.
    std::fclose(file);
    for (int r = 0; r < grammar->ruleCount; ++r)
        releaseRule(grammar->rules[r]);
    return 0;
}

// glTF 2.0, written as the lots come. Layout:
// - the scene's root nodes are the lots, named "lot_I_J" (extras: "lot":
//   [I, J]) or "building"; each has one child node per symbol, named after
//   it (extras: "symbol", "components"), whose mesh has one primitive per
//   texture image and sidedness;
// - a component that carries a mesh (an asset) is a child node of its
//   symbol's node that places the mesh by its matrix (extras: "component",
//   its index in the lot); each such mesh is written once, in its own frame,
//   and shared by all its nodes;
// - one material per texture image, and one more, "NAME double-sided"
//   (doubleSided: true), for the single faces of flat components;
// - every primitive is indexed triangles with POSITION (world, y up, metres),
//   NORMAL, TEXCOORD_0 and _FEATURE_ID_0, the index of the component in its
//   lot in the order the derivation finished them;
// - one buffer: all positions, then all normals, texture coordinates,
//   feature ids and indices (one buffer view each, shared by the accessors),
//   then in .glb the PNG images; in .gltf the buffer and the images are
//   files beside the .gltf, named after it.
// The JSON comes first in a .glb but describes the whole buffer: each lot's
// nodes, meshes and accessors and each of the five kinds of data go to their
// own spool beside the output as the lot comes, and finish puts them
// together. What the writer holds is a few lots' meshes, made on the pool's
// threads while earlier lots are written, and the spools' buffers.
#include "engine/component_mesh.h"
#include "export/images.h"
#include "export/lot_pipeline.h"
#include "export/mesh.h"
#include "export/scene_writer.h"
#include "export/spool.h"
#include "export/staged_files.h"
#include "export/streamed_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <map>

namespace {

using Json = nlohmann::json;

// glTF's numeric codes.
constexpr int FLOAT = 5126;
constexpr int UNSIGNED_INT = 5125;
constexpr int ARRAY_BUFFER = 34962;
constexpr int ELEMENT_ARRAY_BUFFER = 34963;
constexpr int TRIANGLES = 4;
constexpr int LINEAR = 9729;
constexpr int LINEAR_MIPMAP_LINEAR = 9987;
constexpr int REPEAT = 10497;

// A .glb states its length in 32 bits.
constexpr uint64_t GLB_MAX_BYTES = 0xffffffffu;

// The geometry's buffer views, in buffer order.
enum View { POSITIONS, NORMALS, TEX_COORDS, FEATURE_IDS, INDICES, VIEW_COUNT };
const int VIEW_STRIDE[VIEW_COUNT] = {12, 12, 8, 4, 0};  // 0: indices take none
const int VIEW_TARGET[VIEW_COUNT] = {ARRAY_BUFFER, ARRAY_BUFFER, ARRAY_BUFFER, ARRAY_BUFFER,
                                     ELEMENT_ARRAY_BUFFER};

const int QUAD_TRIANGLES[6] = {0, 1, 2, 0, 2, 3};

uint64_t paddedToFour(uint64_t size)
{
    return (size + 3) / 4 * 4;
}

bool writeWord(std::FILE* file, uint32_t word)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                    static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
    return writeBytes(file, bytes, 4);
}

bool writePadding(std::FILE* file, uint64_t size, char fill)
{
    const char pad[3] = {fill, fill, fill};
    return writeBytes(file, pad, paddedToFour(size) - size);
}

class GltfWriter : public SceneWriter {
public:
    GltfWriter(bool binary, int threads)
        : binary(binary), json(!binary), pool(threads), images(pool, true),
          lotMeshes(pool, [](const Building& building) { return buildLotMesh(building); },
                    [this](LotMesh& mesh) { writeLot(mesh); })
    {
    }

    bool begin(const std::string& path, std::string& error) override
    {
        outputPath = path;
        main = files.open(path, error);
        if (!main)
            return false;
        for (Spool& view : views)
            if (!view.open(path, error))
                return false;
        return accessors.open(path, error) && meshes.open(path, error) && nodes.open(path, error);
    }

    void addLot(Building building) override { lotMeshes.add(std::move(building)); }

    bool finish(std::string& error) override
    {
        lotMeshes.flush();
        Document document;
        addGeometryViews(document);
        if (!addImages(document, error))
            return false;
        addMaterials(document);
        document.bufferLength = paddedToFour(document.bufferLength);
        if (document.bufferLength > 0 && !binary)
            document.binName = SideFileNames(outputPath).stem() + ".bin";
        writeMembers(document);
        const bool written = binary ? writeGlb(document, error) : writeGltf(document, error);
        if (!written || !files.commit(error))
            return false;
        byteCount = files.bytes();
        return true;
    }

private:
    // What finish adds to the JSON beside the spooled arrays.
    struct Document {
        Json bufferViews = Json::array();
        uint64_t bufferLength = 0;
        Json images = Json::array();
        Json textures = Json::array();
        Json materials = Json::array();
        std::map<std::string, int> textureIndex;        // image name to texture; -1: not readable
        std::vector<std::vector<unsigned char>> pngs;  // in the .glb's buffer, in order
        std::string binName;                           // the .gltf's buffer file; empty in .glb
    };

    bool binary;
    StreamedJson json;
    std::string outputPath;
    StagedFiles files;
    std::FILE* main = nullptr;
    Spool views[VIEW_COUNT];
    Spool accessors, meshes, nodes;           // their JSON elements, in order
    std::size_t accessorCount = 0, meshCount = 0, nodeCount = 0;
    std::vector<std::size_t> lots;            // root nodes
    using MaterialKey = std::pair<std::string, bool>;  // texture name, double-sided
    std::map<MaterialKey, int> materials;      // to material index
    std::vector<MaterialKey> materialKeys;     // by material index
    // Each carried mesh is written once, for each texture its parts without
    // their own take from the components.
    std::map<std::pair<uint32_t, std::string>, std::size_t> assetMeshes;
    TaskPool pool;                             // before what hands it tasks
    TextureFiles images;                       // encoded as PNG from a material's first use
    LotPipeline<LotMesh> lotMeshes;

    // A lot's nodes, meshes and accessors, and its geometry in the views.
    void writeLot(const LotMesh& mesh)
    {
        componentCount += mesh.componentCount;
        notFiniteCount += mesh.notFinite;
        Json lot = {{"name", lotName(mesh.lot)}};
        if (mesh.lot[0] >= 0)
            lot["extras"] = {{"lot", {mesh.lot[0], mesh.lot[1]}}};
        Json children = Json::array();
        for (const SymbolMesh& symbol : mesh.symbols)
            children.push_back(writeSymbol(symbol));
        if (!children.empty())
            lot["children"] = std::move(children);
        lots.push_back(nodeCount);
        json.appendElement(nodes, nodeCount++, lot);
    }

    // The symbol's node, with its instances as child nodes; its index.
    std::size_t writeSymbol(const SymbolMesh& symbol)
    {
        const std::string& name = symbol.symbol.str();
        Json node = {{"name", name}, {"extras", {{"symbol", name}, {"components", symbol.componentCount}}}};
        if (!symbol.instances.empty()) {
            Json placed = Json::array();
            for (const MeshInstance& instance : symbol.instances) {
                Json child = {{"name", name},
                              {"mesh", assetMesh(instance)},
                              {"matrix", std::vector<double>(instance.matrix, instance.matrix + 16)},
                              {"extras", {{"component", instance.component}}}};
                placed.push_back(nodeCount);
                json.appendElement(nodes, nodeCount++, child);
            }
            node["children"] = std::move(placed);
        }
        if (!symbol.primitives.empty()) {
            Json part = {{"name", name}, {"primitives", Json::array()}};
            for (const MeshPrimitive& primitive : symbol.primitives)
                part["primitives"].push_back(addPrimitive(primitive));
            node["mesh"] = meshCount;
            json.appendElement(meshes, meshCount++, part);
        }
        json.appendElement(nodes, nodeCount, node);
        return nodeCount++;
    }

    // The geometry's views at the start of the buffer.
    void addGeometryViews(Document& document)
    {
        if (views[POSITIONS].size() == 0)
            return;
        // Lots of meshes alone have no feature ids; a view holds at least a byte.
        if (views[FEATURE_IDS].size() == 0) {
            const float none = 0;
            views[FEATURE_IDS].write(&none, sizeof none);
        }
        for (int view = 0; view < VIEW_COUNT; ++view) {
            Json entry = {{"buffer", 0}, {"byteLength", views[view].size()}};
            if (document.bufferLength > 0)
                entry["byteOffset"] = document.bufferLength;
            if (VIEW_STRIDE[view] > 0)
                entry["byteStride"] = VIEW_STRIDE[view];
            entry["target"] = VIEW_TARGET[view];
            document.bufferViews.push_back(std::move(entry));
            document.bufferLength += views[view].size();
        }
    }

    // An image and a texture for each image the materials name that the
    // window shows, in order of first use: in .glb after the geometry in the
    // buffer, in .gltf a PNG file beside it.
    bool addImages(Document& document, std::string& error)
    {
        SideFileNames names(outputPath);
        for (const MaterialKey& key : materialKeys) {
            const std::string& texture = key.first;
            auto [known, added] = document.textureIndex.emplace(texture, -1);
            std::vector<unsigned char> png;
            if (!added || !images.take(texture, png))
                continue;
            Json image = {{"name", texture}};
            if (binary) {
                document.bufferLength = paddedToFour(document.bufferLength);
                image["bufferView"] = document.bufferViews.size();
                image["mimeType"] = "image/png";
                document.bufferViews.push_back(
                    {{"buffer", 0}, {"byteOffset", document.bufferLength}, {"byteLength", png.size()}});
                document.bufferLength += png.size();
                document.pngs.push_back(std::move(png));
            } else {
                image["uri"] = names.forTexture(texture, ".png");
                std::FILE* side = files.open(folderOf(outputPath) + image["uri"].get<std::string>(), error);
                if (!side)
                    return false;
                writeBytes(side, png.data(), png.size());
            }
            known->second = static_cast<int>(document.textures.size());
            document.textures.push_back({{"sampler", 0}, {"source", document.images.size()}});
            document.images.push_back(std::move(image));
        }
        return true;
    }

    // One material per texture and sidedness. A texture the window cannot
    // show gives a plain white material, as the window draws it.
    void addMaterials(Document& document)
    {
        for (const auto& [texture, doubleSided] : materialKeys) {
            Json material = {{"name", doubleSided ? texture + " double-sided" : texture},
                             {"pbrMetallicRoughness", {{"metallicFactor", 0.0}}}};
            if (doubleSided)
                material["doubleSided"] = true;
            const int index = document.textureIndex.at(texture);
            if (index >= 0)
                material["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", index}};
            document.materials.push_back(std::move(material));
        }
    }

    // Members in the order of their keys, as readers of earlier files saw them.
    void writeMembers(const Document& document)
    {
        if (accessors.size() > 0)
            json.member("accessors", accessors);
        json.member("asset", {{"generator", EXPORT_GENERATOR}, {"version", "2.0"}});
        if (!document.bufferViews.empty())
            json.member("bufferViews", document.bufferViews);
        if (document.bufferLength > 0) {
            Json buffer = {{"byteLength", document.bufferLength}};
            if (!binary)
                buffer["uri"] = document.binName;
            json.member("buffers", Json::array({buffer}));
        }
        if (!document.images.empty())
            json.member("images", document.images);
        if (!document.materials.empty())
            json.member("materials", document.materials);
        if (meshes.size() > 0)
            json.member("meshes", meshes);
        if (nodes.size() > 0)
            json.member("nodes", nodes);
        // Textures repeat across a building, as in the window.
        if (!document.textures.empty())
            json.member("samplers", Json::array({{{"magFilter", LINEAR},
                                                  {"minFilter", LINEAR_MIPMAP_LINEAR},
                                                  {"wrapS", REPEAT},
                                                  {"wrapT", REPEAT}}}));
        json.member("scene", 0);
        json.member("scenes", Json::array({{{"nodes", lots}}}));
        if (!document.textures.empty())
            json.member("textures", document.textures);
        json.close();
    }

    // The header, the JSON chunk padded with spaces, the buffer's chunk.
    bool writeGlb(const Document& document, std::string& error)
    {
        const uint64_t bufferLength = document.bufferLength;
        const uint64_t jsonLength = paddedToFour(json.size());
        const uint64_t total = 12 + 8 + jsonLength + (bufferLength > 0 ? 8 + bufferLength : 0);
        if (total > GLB_MAX_BYTES) {
            error = "cannot write " + outputPath + ": it would take " + std::to_string(total) +
                    " bytes and a .glb holds at most 4 GiB (write .gltf, or fewer lots a file with --shard)";
            return false;
        }
        writeBytes(main, "glTF", 4);
        writeWord(main, 2);
        writeWord(main, static_cast<uint32_t>(total));
        writeWord(main, static_cast<uint32_t>(jsonLength));
        writeBytes(main, "JSON", 4);
        if (!json.writeTo(main, outputPath, error))
            return false;
        writePadding(main, json.size(), ' ');
        if (bufferLength == 0)
            return true;
        writeWord(main, static_cast<uint32_t>(bufferLength));
        writeBytes(main, "BIN\0", 4);
        uint64_t placed = 0;
        for (Spool& view : views) {
            if (!view.copyTo(main, outputPath, error))
                return false;
            placed += view.size();
        }
        for (const std::vector<unsigned char>& png : document.pngs) {
            writePadding(main, placed, 0);
            placed = paddedToFour(placed);
            writeBytes(main, png.data(), png.size());
            placed += png.size();
        }
        return writePadding(main, placed, 0);
    }

    // The JSON, and the geometry in the .bin beside it.
    bool writeGltf(const Document& document, std::string& error)
    {
        if (!json.writeTo(main, outputPath, error))
            return false;
        if (document.bufferLength == 0)
            return true;
        const std::string binPath = folderOf(outputPath) + document.binName;
        std::FILE* bin = files.open(binPath, error);
        if (!bin)
            return false;
        for (Spool& view : views)
            if (!view.copyTo(bin, binPath, error))
                return false;
        return true;
    }

    std::size_t addAccessor(View view, const void* data, std::size_t count, int componentType,
                            const char* type, std::size_t elementSize, Json extra = Json::object())
    {
        Json accessor = {{"bufferView", static_cast<int>(view)}, {"componentType", componentType},
                         {"count", count}, {"type", type}};
        if (views[view].size() > 0)
            accessor["byteOffset"] = views[view].size();
        accessor.update(extra);
        views[view].write(data, count * elementSize);
        json.appendElement(accessors, accessorCount, accessor);
        return accessorCount++;
    }

    // The glTF mesh of an instance's mesh, in the mesh's own frame.
    std::size_t assetMesh(const MeshInstance& instance)
    {
        const ComponentMesh* source = meshById(instance.mesh);
        bool ownTextures = true;
        for (const MeshPart& part : source->parts)
            ownTextures = ownTextures && !part.texture.empty();
        const auto key = std::make_pair(instance.mesh, ownTextures ? std::string() : instance.texture.str());
        const auto found = assetMeshes.find(key);
        if (found != assetMeshes.end())
            return found->second;
        Json part = {{"name", source->name}, {"primitives", Json::array()}, {"extras", {{"asset", source->name}}}};
        for (const MeshPart& from : source->parts) {
            MeshPrimitive primitive;
            primitive.texture = from.texture.empty() ? instance.texture : from.texture;
            primitive.faceVertices = 3;
            for (uint32_t index : from.indices) {
                const MeshVertex& v = from.vertices[index];
                primitive.positions.insert(primitive.positions.end(), v.position, v.position + 3);
                primitive.normals.insert(primitive.normals.end(), v.normal, v.normal + 3);
                primitive.texCoords.insert(primitive.texCoords.end(), v.texCoord, v.texCoord + 2);
            }
            part["primitives"].push_back(addPrimitive(primitive));
        }
        assetMeshes.emplace(key, meshCount);
        json.appendElement(meshes, meshCount, part);
        return meshCount++;
    }

    Json addPrimitive(const MeshPrimitive& source)
    {
        const std::size_t vertices = source.vertexCount();
        Json low = Json::array(), high = Json::array();
        for (int k = 0; k < 3; ++k) {
            float least = source.positions[k], most = least;
            for (std::size_t v = 0; v < vertices; ++v) {
                least = std::min(least, source.positions[v * 3 + k]);
                most = std::max(most, source.positions[v * 3 + k]);
            }
            low.push_back(static_cast<double>(least));
            high.push_back(static_cast<double>(most));
        }
        Json attributes;
        attributes["POSITION"] = addAccessor(POSITIONS, source.positions.data(), vertices, FLOAT, "VEC3", 12,
                                             {{"min", low}, {"max", high}});
        attributes["NORMAL"] = addAccessor(NORMALS, source.normals.data(), vertices, FLOAT, "VEC3", 12);

        // glTF's images start at the top row, GL's at the bottom.
        std::vector<float> uv(source.texCoords);
        for (std::size_t v = 0; v < vertices; ++v)
            uv[v * 2 + 1] = 1.0f - uv[v * 2 + 1];
        attributes["TEXCOORD_0"] = addAccessor(TEX_COORDS, uv.data(), vertices, FLOAT, "VEC2", 8);
        // A mesh shared by its instances names their components in their nodes.
        if (!source.componentIds.empty())
            attributes["_FEATURE_ID_0"] = addAccessor(FEATURE_IDS, source.componentIds.data(), vertices, FLOAT,
                                                      "SCALAR", 4);

        std::vector<uint32_t> indices;
        indices.reserve(source.quadCount() * 6 + (source.faceVertices == 3 ? vertices : 0));
        for (uint32_t quad = 0; quad < source.quadCount(); ++quad)
            for (int corner : QUAD_TRIANGLES)
                indices.push_back(quad * 4 + corner);
        if (source.faceVertices == 3)
            for (uint32_t v = 0; v < vertices; ++v)
                indices.push_back(v);
        const std::size_t indexAccessor =
            addAccessor(INDICES, indices.data(), indices.size(), UNSIGNED_INT, "SCALAR", 4);
        return {{"attributes", attributes},
                {"indices", indexAccessor},
                {"material", materialFor(source.texture.str(), source.doubleSided)},
                {"mode", TRIANGLES}};
    }

    // The material's index; a new material's image starts encoding.
    int materialFor(const std::string& texture, bool doubleSided)
    {
        MaterialKey key(texture, doubleSided);
        auto [entry, added] = materials.emplace(key, static_cast<int>(materialKeys.size()));
        if (added) {
            images.want(texture);
            materialKeys.push_back(std::move(key));
        }
        return entry->second;
    }
};

}  // namespace

std::unique_ptr<SceneWriter> makeGltfWriter(bool binary, int threads)
{
    return std::make_unique<GltfWriter>(binary, threads);
}

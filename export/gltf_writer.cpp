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
//   files beside the .gltf, named after it; a tile of a tileset names the
//   images of a folder shared with the other tiles (export/images.h).
// Compressed (EXT_meshopt_compression, KHR_mesh_quantization; both required):
// each lot's (and each shared mesh's) five kinds of data are views of their
// own, encoded by meshoptimizer, one after another in the buffer before the
// images. Each such view's place in a second buffer, which has no data (the
// extension's fallback: readers decode into it), says how long it decodes.
// The JSON comes first in a .glb but describes the whole buffer: each lot's
// nodes, meshes and accessors and each of the five kinds of data go to their
// own spool beside the output as the lot comes, and finish puts them
// together. What the writer holds is a few lots' meshes and their text, made
// on the pool's threads while earlier lots are written (export/gltf_lot.h),
// and the spools' buffers.
#include "scene/component_mesh.h"
#include "export/gltf_lot.h"
#include "export/images.h"
#include "export/lot_pipeline.h"
#include "export/mesh.h"
#include "export/scene_writer.h"
#include "export/spool.h"
#include "export/staged_files.h"
#include "export/streamed_json.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <future>
#include <map>

namespace {

using Json = nlohmann::json;

// glTF's numeric codes.
constexpr int ARRAY_BUFFER = 34962;
constexpr int ELEMENT_ARRAY_BUFFER = 34963;
constexpr int LINEAR = 9729;
constexpr int LINEAR_MIPMAP_LINEAR = 9987;
constexpr int REPEAT = 10497;

// A .glb states its length in 32 bits.
constexpr uint64_t GLB_MAX_BYTES = 0xffffffffu;

const int VIEW_STRIDE[VIEW_COUNT] = {12, 12, 8, 4, 0};  // 0: indices take none
const int VIEW_TARGET[VIEW_COUNT] = {ARRAY_BUFFER, ARRAY_BUFFER, ARRAY_BUFFER, ARRAY_BUFFER,
                                     ELEMENT_ARRAY_BUFFER};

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
    GltfWriter(bool binary, bool compress, int threads, SharedImages* shared)
        : binary(binary), compress(compress), shared(shared), json(!binary), pool(threads), images(pool, true),
          lotPieces(pool,
                    [binary, compress](const Building& building) {
                        return makeGltfLot(buildLotMesh(building), !binary, compress);
                    },
                    [this](GltfPiece& piece) { writePiece(piece); })
    {
    }

    bool begin(const std::string& path, std::string& error) override
    {
        outputPath = path;
        main = files.open(path, error);
        if (!main)
            return false;
        for (Spool* view : geometry())
            if (!view->open(path, error))
                return false;
        return accessors.open(path, error) && meshes.open(path, error) && nodes.open(path, error) &&
               bufferViews.open(path, error);
    }

    void addLot(Building building) override { lotPieces.add(std::move(building)); }

    bool finish(std::string& error) override
    {
        const bool written = finishFiles(error);
        for (std::future<void>& closed : closing)
            pool.take(closed);
        return written;
    }

private:
    bool finishFiles(std::string& error)
    {
        lotPieces.flush();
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

    // What finish adds to the JSON beside the spooled arrays.
    struct Document {
        uint64_t bufferLength = 0;
        Json images = Json::array();
        Json textures = Json::array();
        Json materials = Json::array();
        std::map<std::string, int> textureIndex;        // image name to texture; -1: not readable
        std::vector<std::vector<unsigned char>> pngs;  // in the .glb's buffer, in order
        std::string binName;                           // the .gltf's buffer file; empty in .glb
    };

    bool binary;
    bool compress;
    SharedImages* shared;  // the tileset's images, named by URI; null: the images are the file's own
    StreamedJson json;
    std::string outputPath;
    StagedFiles files;
    std::FILE* main = nullptr;
    Spool views[VIEW_COUNT];                  // compressed: views[0] holds every view, encoded
    uint64_t fallbackLength = 0;              // compressed: of the buffer they decode into
    Spool accessors, meshes, nodes, bufferViews;  // their JSON elements, in order
    std::size_t accessorCount = 0, meshCount = 0, nodeCount = 0, bufferViewCount = 0;
    std::vector<std::size_t> lots;            // root nodes
    using MaterialKey = std::pair<std::string, bool>;  // texture name, double-sided
    std::map<MaterialKey, int> materials;      // to material index
    std::vector<MaterialKey> materialKeys;     // by material index
    // Each carried mesh is written once, for each texture its parts without
    // their own take from the components.
    std::map<std::pair<uint32_t, std::string>, std::size_t> assetMeshes;
    TaskPool pool;                             // before what hands it tasks
    TextureFiles images;                       // encoded as PNG from a material's first use
    LotPipeline<GltfPiece> lotPieces;
    std::string filled;                        // an element's text with its holes filled
    std::vector<std::future<void>> closing;    // views copied, closed on the pool's threads

    // The spools of the geometry's data, in buffer order.
    std::vector<Spool*> geometry()
    {
        if (compress)
            return {&views[0]};
        std::vector<Spool*> all;
        for (Spool& view : views)
            all.push_back(&view);
        return all;
    }

    // The view appended to out, then closed on another thread while the
    // next is copied.
    bool copyView(Spool& view, std::FILE* out, const std::string& path, std::string& error)
    {
        if (!view.copyTo(out, path, error))
            return false;
        closing.push_back(pool.submit([&view] { view.close(); }));
        return true;
    }

    // The numbers the file gives a piece's own, by its local numbers.
    struct PieceNumbers {
        std::vector<std::size_t> accessors, meshes, nodes, assetMeshes;
        std::size_t views[VIEW_COUNT] = {POSITIONS, NORMALS, TEX_COORDS, FEATURE_IDS, INDICES};
    };

    // The piece's elements appended to the spools in order, its holes filled
    // with the numbers of the file so far, its bytes to the views.
    void writePiece(const GltfPiece& piece)
    {
        componentCount += piece.componentCount;
        notFiniteCount += piece.notFinite;
        PieceNumbers numbers;
        numbers.assetMeshes.resize(piece.instances.size());
        if (piece.compressed)
            addCompressedViews(piece, numbers);
        std::size_t textAt = 0, holeAt = 0;
        std::size_t bytesAt[VIEW_COUNT] = {};
        for (const GltfElement& element : piece.elements) {
            // A placed asset's shared mesh is written before the node that places it.
            for (std::size_t h = holeAt; h < element.holesEnd; ++h)
                if (piece.holes[h].kind == GltfHole::ASSET_MESH)
                    numbers.assetMeshes[piece.holes[h].local] = assetMesh(piece.instances[piece.holes[h].local]);
            const uint64_t offset = piece.compressed ? bytesAt[element.view] : views[element.view].size();
            fill(piece, element, numbers, offset, textAt, holeAt);
            switch (element.kind) {
            case GltfElement::ACCESSOR: {
                json.appendElement(accessors, accessorCount, filled);
                const std::size_t from = bytesAt[element.view];
                if (!piece.compressed)
                    views[element.view].write(piece.bytes[element.view].data() + from, element.bytesEnd - from);
                bytesAt[element.view] = element.bytesEnd;
                numbers.accessors.push_back(accessorCount++);
                break;
            }
            case GltfElement::MESH:
                json.appendElement(meshes, meshCount, filled);
                numbers.meshes.push_back(meshCount++);
                break;
            case GltfElement::NODE:
                json.appendElement(nodes, nodeCount, filled);
                if (element.root)
                    lots.push_back(nodeCount);
                numbers.nodes.push_back(nodeCount++);
                break;
            }
        }
    }

    // A compressed piece's views, numbered, their encoded bytes after those
    // of the pieces before it.
    void addCompressedViews(const GltfPiece& piece, PieceNumbers& numbers)
    {
        static const char* const MODE[VIEW_COUNT] = {"ATTRIBUTES", "ATTRIBUTES", "ATTRIBUTES", "ATTRIBUTES",
                                                     "TRIANGLES"};
        for (int view = 0; view < VIEW_COUNT; ++view) {
            const uint64_t length = piece.bytes[view].size();
            if (length == 0)
                continue;
            const GltfCompressedView& compressed = piece.compressedViews[view];
            Json extension = {{"buffer", 0},
                              {"byteLength", compressed.encoded.size()},
                              {"byteOffset", views[0].size()},
                              {"byteStride", compressed.stride},
                              {"count", length / compressed.stride},
                              {"mode", MODE[view]}};
            if (compressed.filter)
                extension["filter"] = compressed.filter;
            Json entry = {{"buffer", 1},
                          {"byteLength", length},
                          {"extensions", {{"EXT_meshopt_compression", std::move(extension)}}},
                          {"target", VIEW_TARGET[view]}};
            if (fallbackLength > 0)
                entry["byteOffset"] = fallbackLength;
            if (view != INDICES)
                entry["byteStride"] = compressed.stride;
            json.appendElement(bufferViews, bufferViewCount, entry);
            numbers.views[view] = bufferViewCount++;
            views[0].write(compressed.encoded.data(), compressed.encoded.size());
            const char zeros[3] = {};
            views[0].write(zeros, paddedToFour(views[0].size()) - views[0].size());
            fallbackLength += paddedToFour(length);
        }
    }

    // The element's text into filled, its holes filled; textAt and holeAt
    // move past it. offset: of the accessor's data in its view.
    void fill(const GltfPiece& piece, const GltfElement& element, const PieceNumbers& numbers, uint64_t offset,
              std::size_t& textAt, std::size_t& holeAt)
    {
        filled.clear();
        for (; holeAt < element.holesEnd; ++holeAt) {
            const GltfHole& hole = piece.holes[holeAt];
            filled.append(piece.text, textAt, hole.at - textAt);
            textAt = hole.at;
            switch (hole.kind) {
            case GltfHole::VIEW: appendNumber(numbers.views[hole.local]); break;
            case GltfHole::ACCESSOR: appendNumber(numbers.accessors[hole.local]); break;
            case GltfHole::MESH: appendNumber(numbers.meshes[hole.local]); break;
            case GltfHole::NODE: appendNumber(numbers.nodes[hole.local]); break;
            case GltfHole::MATERIAL: {
                const auto& [texture, doubleSided] = piece.materials[hole.local];
                appendNumber(static_cast<std::size_t>(materialFor(texture.str(), doubleSided)));
                break;
            }
            case GltfHole::ASSET_MESH: appendNumber(numbers.assetMeshes[hole.local]); break;
            case GltfHole::BYTE_OFFSET:
                // The first data of a view has no offset, and no member for it.
                textAt += hole.local;
                if (offset > 0) {
                    filled.append(piece.text, hole.at, hole.local);
                    appendNumber(offset);
                }
                break;
            }
        }
        filled.append(piece.text, textAt, element.textEnd - textAt);
        textAt = element.textEnd;
    }

    void appendNumber(uint64_t number)
    {
        char text[24];
        filled.append(text, std::to_chars(text, text + sizeof text, number).ptr);
    }

    // The geometry's views at the start of the buffer; compressed, the
    // encoded views of the lots.
    void addGeometryViews(Document& document)
    {
        if (compress) {
            document.bufferLength = views[0].size();
            return;
        }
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
            json.appendElement(bufferViews, bufferViewCount++, entry);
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
            std::string uri;
            if (shared && !shared->uri(texture, uri, error))
                return false;
            if (!added || (shared ? uri.empty() : !images.take(texture, png)))
                continue;
            Json image = {{"name", texture}};
            if (shared) {
                image["uri"] = uri;
            } else if (binary) {
                document.bufferLength = paddedToFour(document.bufferLength);
                image["bufferView"] = bufferViewCount;
                image["mimeType"] = "image/png";
                json.appendElement(bufferViews, bufferViewCount++,
                                   Json{{"buffer", 0}, {"byteOffset", document.bufferLength}, {"byteLength", png.size()}});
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
        Json asset = {{"generator", EXPORT_GENERATOR}, {"version", "2.0"}};
        if (origin.given)
            asset["extras"] = {{"origin", {{"longitude", origin.longitude}, {"latitude", origin.latitude}}},
                               {"projection", origin.projection},
                               {"axes", "x east, y up, z south, in metres"}};
        json.member("asset", asset);
        if (bufferViewCount > 0)
            json.member("bufferViews", bufferViews);
        if (document.bufferLength > 0) {
            Json buffer = {{"byteLength", document.bufferLength}};
            if (!binary)
                buffer["uri"] = document.binName;
            Json buffers = Json::array({buffer});
            if (fallbackLength > 0)
                buffers.push_back({{"byteLength", fallbackLength},
                                   {"extensions", {{"EXT_meshopt_compression", {{"fallback", true}}}}}});
            json.member("buffers", buffers);
        }
        if (fallbackLength > 0) {
            const Json extensions = {"EXT_meshopt_compression", "KHR_mesh_quantization"};
            json.member("extensionsRequired", extensions);
            json.member("extensionsUsed", extensions);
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
        for (Spool* view : geometry()) {
            if (!copyView(*view, main, outputPath, error))
                return false;
            placed += view->size();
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
        for (Spool* view : geometry())
            if (!copyView(*view, bin, binPath, error))
                return false;
        return true;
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
        std::vector<MeshPrimitive> primitives;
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
            primitives.push_back(std::move(primitive));
        }
        const std::size_t id = meshCount;
        writePiece(makeGltfAssetMesh(source->name, primitives, !binary, compress));
        assetMeshes.emplace(key, id);
        return id;
    }

    // The material's index; a new material's image starts encoding.
    int materialFor(const std::string& texture, bool doubleSided)
    {
        MaterialKey key(texture, doubleSided);
        auto [entry, added] = materials.emplace(key, static_cast<int>(materialKeys.size()));
        if (added) {
            if (shared)
                shared->want(texture);
            else
                images.want(texture);
            materialKeys.push_back(std::move(key));
        }
        return entry->second;
    }
};

}  // namespace

std::unique_ptr<SceneWriter> makeGltfWriter(bool binary, bool compress, int threads)
{
    return std::make_unique<GltfWriter>(binary, compress, threads, nullptr);
}

std::unique_ptr<SceneWriter> makeTileWriter(SharedImages& images, int threads, bool compress)
{
    return std::make_unique<GltfWriter>(true, compress, threads, &images);
}

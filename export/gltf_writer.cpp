// glTF 2.0 through tinygltf. Layout:
// - the scene's root nodes are the lots, named "lot_I_J" (extras: "lot":
//   [I, J]) or "building"; each has one child node per symbol, named after
//   it (extras: "symbol", "components"), whose mesh has one primitive per
//   texture image;
// - every primitive is indexed triangles with POSITION (world, y up, metres),
//   NORMAL, TEXCOORD_0 and _FEATURE_ID_0, the index of the component in its
//   lot in the order the derivation finished them;
// - one buffer: all positions, then all normals, texture coordinates,
//   feature ids and indices (one buffer view each, shared by the accessors),
//   then in .glb the PNG images; in .gltf the buffer and the images are
//   files beside the .gltf, named after it.
#include "export/images.h"
#include "export/mesh.h"
#include "export/scene_writer.h"
#include "export/staged_files.h"

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// glTF's numeric codes.
constexpr int FLOAT = TINYGLTF_COMPONENT_TYPE_FLOAT;
constexpr int UNSIGNED_INT = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
constexpr int ARRAY_BUFFER = TINYGLTF_TARGET_ARRAY_BUFFER;
constexpr int ELEMENT_ARRAY_BUFFER = TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;

// The geometry's buffer views, in buffer order.
enum View { POSITIONS, NORMALS, TEX_COORDS, FEATURE_IDS, INDICES, VIEW_COUNT };
const int VIEW_STRIDE[VIEW_COUNT] = {12, 12, 8, 4, 0};  // 0: indices take none
const int VIEW_TARGET[VIEW_COUNT] = {ARRAY_BUFFER, ARRAY_BUFFER, ARRAY_BUFFER, ARRAY_BUFFER,
                                     ELEMENT_ARRAY_BUFFER};

const int QUAD_TRIANGLES[6] = {0, 1, 2, 0, 2, 3};

void append(std::vector<unsigned char>& bytes, const void* data, std::size_t size)
{
    const unsigned char* begin = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
}

void padToFour(std::vector<unsigned char>& bytes)
{
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
}

class GltfWriter : public SceneWriter {
public:
    explicit GltfWriter(bool binary) : binary(binary) {}

    bool begin(const std::string& path, std::string& error) override
    {
        outputPath = path;
        main = files.open(path, error);
        return main != nullptr;
    }

    void addLot(const Building& building) override
    {
        const LotMesh mesh = buildLotMesh(building);
        componentCount += mesh.componentCount;
        notFiniteCount += mesh.notFinite;

        tinygltf::Node lot;
        lot.name = lotName(mesh.lot);
        if (mesh.lot[0] >= 0)
            lot.extras = object({{"lot", tinygltf::Value(tinygltf::Value::Array{
                                              tinygltf::Value(mesh.lot[0]), tinygltf::Value(mesh.lot[1])})}});
        for (const SymbolMesh& symbol : mesh.symbols) {
            tinygltf::Node node;
            node.name = symbol.symbol;
            node.extras = object({{"symbol", tinygltf::Value(symbol.symbol)},
                                  {"components", tinygltf::Value(static_cast<int>(symbol.componentCount))}});
            if (!symbol.primitives.empty()) {
                tinygltf::Mesh part;
                part.name = symbol.symbol;
                for (const MeshPrimitive& primitive : symbol.primitives)
                    part.primitives.push_back(addPrimitive(primitive));
                node.mesh = static_cast<int>(model.meshes.size());
                model.meshes.push_back(std::move(part));
            }
            lot.children.push_back(static_cast<int>(model.nodes.size()));
            model.nodes.push_back(std::move(node));
        }
        lots.push_back(static_cast<int>(model.nodes.size()));
        model.nodes.push_back(std::move(lot));
    }

    bool finish(std::string& error) override
    {
        model.asset.version = "2.0";
        model.asset.generator = EXPORT_GENERATOR;
        model.scenes.emplace_back();
        model.scenes.back().nodes = lots;
        model.defaultScene = 0;

        SideFileNames names(outputPath);
        tinygltf::Buffer buffer;
        placeGeometry(buffer.data);
        if (!placeImages(buffer.data, names, error))
            return false;
        if (!buffer.data.empty()) {
            if (!binary) {
                const std::string binName = names.stem() + ".bin";
                std::FILE* bin = files.open(folderOf(outputPath) + binName, error);
                if (!bin)
                    return false;
                writeBytes(bin, buffer.data.data(), buffer.data.size());
                // tinygltf writes a buffer's data inline: a placeholder stands
                // in, and its entry is made to name the file below.
                binFile = binName;
                binFileLength = buffer.data.size();
                buffer.data.assign(1, 0);
            }
            model.buffers.push_back(std::move(buffer));
        }

        tinygltf::TinyGLTF gltf;
        gltf.SetImageWriter(nullptr, nullptr);  // images are in the buffer or named by their uri
        std::ostringstream out;
        gltf.WriteGltfSceneToStream(&model, out, !binary, binary);
        std::string text = out.str();
        if (!binFile.empty()) {
            nlohmann::json json = nlohmann::json::parse(text);
            json["buffers"][0] = {{"byteLength", binFileLength}, {"uri", binFile}};
            text = json.dump(2) + "\n";
        }
        writeBytes(main, text.data(), text.size());
        if (!files.commit(error))
            return false;
        byteCount = files.bytes();
        return true;
    }

private:
    bool binary;
    std::string outputPath;
    StagedFiles files;
    std::FILE* main = nullptr;
    tinygltf::Model model;
    std::vector<int> lots;                    // root nodes
    std::vector<unsigned char> views[VIEW_COUNT];
    std::map<std::string, int> materials;     // texture name to material
    std::vector<std::string> textures;        // by material index
    std::string binFile;                      // .gltf: the buffer's file, beside it
    std::size_t binFileLength = 0;            // valid with binFile

    static tinygltf::Value object(tinygltf::Value::Object members)
    {
        return tinygltf::Value(std::move(members));
    }

    int addAccessor(View view, const void* data, std::size_t count, int componentType, int type,
                    std::size_t elementSize)
    {
        tinygltf::Accessor accessor;
        accessor.bufferView = view;  // renumbered in placeGeometry
        accessor.byteOffset = views[view].size();
        accessor.componentType = componentType;
        accessor.count = count;
        accessor.type = type;
        append(views[view], data, count * elementSize);
        model.accessors.push_back(std::move(accessor));
        return static_cast<int>(model.accessors.size()) - 1;
    }

    tinygltf::Primitive addPrimitive(const MeshPrimitive& source)
    {
        const std::size_t vertices = source.vertexCount();
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        primitive.material = materialFor(source.texture);

        const int position = addAccessor(POSITIONS, source.positions.data(), vertices, FLOAT,
                                         TINYGLTF_TYPE_VEC3, 12);
        tinygltf::Accessor& positions = model.accessors[position];
        positions.minValues.assign(3, 0);
        positions.maxValues.assign(3, 0);
        for (int k = 0; k < 3; ++k) {
            float low = source.positions[k], high = low;
            for (std::size_t v = 0; v < vertices; ++v) {
                low = std::min(low, source.positions[v * 3 + k]);
                high = std::max(high, source.positions[v * 3 + k]);
            }
            positions.minValues[k] = low;
            positions.maxValues[k] = high;
        }
        primitive.attributes["POSITION"] = position;
        primitive.attributes["NORMAL"] = addAccessor(NORMALS, source.normals.data(), vertices, FLOAT,
                                                     TINYGLTF_TYPE_VEC3, 12);

        // glTF's images start at the top row, GL's at the bottom.
        std::vector<float> uv(source.texCoords);
        for (std::size_t v = 0; v < vertices; ++v)
            uv[v * 2 + 1] = 1.0f - uv[v * 2 + 1];
        primitive.attributes["TEXCOORD_0"] = addAccessor(TEX_COORDS, uv.data(), vertices, FLOAT,
                                                         TINYGLTF_TYPE_VEC2, 8);
        primitive.attributes["_FEATURE_ID_0"] = addAccessor(FEATURE_IDS, source.componentIds.data(),
                                                            vertices, FLOAT, TINYGLTF_TYPE_SCALAR, 4);

        std::vector<uint32_t> indices;
        indices.reserve(source.quadCount() * 6);
        for (uint32_t quad = 0; quad < source.quadCount(); ++quad)
            for (int corner : QUAD_TRIANGLES)
                indices.push_back(quad * 4 + corner);
        primitive.indices = addAccessor(INDICES, indices.data(), indices.size(), UNSIGNED_INT,
                                        TINYGLTF_TYPE_SCALAR, 4);
        return primitive;
    }

    int materialFor(const std::string& texture)
    {
        auto [entry, added] = materials.emplace(texture, static_cast<int>(textures.size()));
        if (added)
            textures.push_back(texture);
        return entry->second;
    }

    // The geometry's views at the start of the buffer. Every primitive has
    // all five kinds of data, so the views are all there or none is.
    void placeGeometry(std::vector<unsigned char>& buffer)
    {
        if (views[POSITIONS].empty())
            return;
        for (int view = 0; view < VIEW_COUNT; ++view) {
            tinygltf::BufferView bufferView;
            bufferView.buffer = 0;
            bufferView.byteOffset = buffer.size();
            bufferView.byteLength = views[view].size();
            bufferView.byteStride = VIEW_STRIDE[view];
            bufferView.target = VIEW_TARGET[view];
            append(buffer, views[view].data(), views[view].size());
            views[view].clear();
            views[view].shrink_to_fit();
            model.bufferViews.push_back(std::move(bufferView));
        }
    }

    // One material per texture image, in order of first use. A texture the
    // window cannot show gives a plain white material, as the window draws it.
    bool placeImages(std::vector<unsigned char>& buffer, SideFileNames& names, std::string& error)
    {
        for (const std::string& texture : textures) {
            tinygltf::Material material;
            material.name = texture;
            material.pbrMetallicRoughness.metallicFactor = 0;
            material.pbrMetallicRoughness.roughnessFactor = 1;

            std::vector<unsigned char> file, png;
            if (readTexture(texture, file) && convertToPng(file, png)) {
                tinygltf::Image image;
                image.name = texture;
                if (binary) {
                    padToFour(buffer);
                    tinygltf::BufferView view;
                    view.buffer = 0;
                    view.byteOffset = buffer.size();
                    view.byteLength = png.size();
                    append(buffer, png.data(), png.size());
                    image.bufferView = static_cast<int>(model.bufferViews.size());
                    image.mimeType = "image/png";
                    model.bufferViews.push_back(std::move(view));
                } else {
                    image.uri = names.forTexture(texture, ".png");
                    std::FILE* side = files.open(folderOf(outputPath) + image.uri, error);
                    if (!side)
                        return false;
                    writeBytes(side, png.data(), png.size());
                }
                tinygltf::Texture gltfTexture;
                gltfTexture.sampler = 0;
                gltfTexture.source = static_cast<int>(model.images.size());
                material.pbrMetallicRoughness.baseColorTexture.index = static_cast<int>(model.textures.size());
                model.images.push_back(std::move(image));
                model.textures.push_back(std::move(gltfTexture));
            }
            model.materials.push_back(std::move(material));
        }
        if (!model.textures.empty()) {
            // Textures repeat across a building, as in the window.
            tinygltf::Sampler sampler;
            sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
            sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
            sampler.wrapS = sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
            model.samplers.push_back(sampler);
        }
        padToFour(buffer);
        return true;
    }
};

}  // namespace

std::unique_ptr<SceneWriter> makeGltfWriter(bool binary)
{
    return std::make_unique<GltfWriter>(binary);
}

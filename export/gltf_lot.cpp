#include "export/gltf_lot.h"

#include "export/json_layout.h"

#include <algorithm>

namespace {

// glTF's numeric codes.
constexpr int FLOAT = 5126;
constexpr int UNSIGNED_INT = 5125;
constexpr int TRIANGLES = 4;

// An array's elements sit 4 spaces deep in the pretty text (StreamedJson).
constexpr int ELEMENT_INDENT = 4;

const int QUAD_TRIANGLES[6] = {0, 1, 2, 0, 2, 3};

// The piece's local numbers of one primitive's accessors and material.
constexpr uint32_t NO_ACCESSOR = UINT32_MAX;
struct PrimitiveIds {
    uint32_t position, normal, texCoord, indices, material;
    uint32_t featureId;  // NO_ACCESSOR when the primitive has none
};

class PieceMaker {
public:
    PieceMaker(GltfPiece& piece, bool pretty) : piece(piece), pretty(pretty) {}

    // Its accessors first, then the mesh; the mesh's local number.
    uint32_t addMesh(const std::string& name, const std::vector<MeshPrimitive>& primitives, bool asset)
    {
        std::vector<PrimitiveIds> ids;
        ids.reserve(primitives.size());
        for (const MeshPrimitive& primitive : primitives)
            ids.push_back(addPrimitive(primitive));
        JsonLayout json = element();
        json.beginObject();
        if (asset) {
            json.key("extras");
            json.beginObject();
            json.key("asset");
            json.value(name);
            json.end();
        }
        json.key("name");
        json.value(name);
        json.key("primitives");
        json.beginArray();
        for (const PrimitiveIds& primitive : ids) {
            json.beginObject();
            json.key("attributes");
            json.beginObject();
            const std::pair<const char*, uint32_t> attributes[] = {{"NORMAL", primitive.normal},
                                                                   {"POSITION", primitive.position},
                                                                   {"TEXCOORD_0", primitive.texCoord},
                                                                   {"_FEATURE_ID_0", primitive.featureId}};
            for (const auto& [name, accessor] : attributes) {
                if (accessor == NO_ACCESSOR)
                    continue;
                json.key(name);
                hole(json, GltfHole::ACCESSOR, accessor);
            }
            json.end();
            json.key("indices");
            hole(json, GltfHole::ACCESSOR, primitive.indices);
            json.key("material");
            hole(json, GltfHole::MATERIAL, primitive.material);
            json.key("mode");
            json.value(TRIANGLES);
            json.end();
        }
        json.end();
        json.end();
        finishElement(GltfElement::MESH);
        return meshCount++;
    }

    // The symbol's placed assets as nodes, its mesh, its node; the node's local number.
    uint32_t addSymbol(const SymbolMesh& symbol)
    {
        const std::string& name = symbol.symbol.str();
        std::vector<uint32_t> children;
        for (const MeshInstance& instance : symbol.instances)
            children.push_back(addInstance(name, instance));
        const bool hasMesh = !symbol.primitives.empty();
        const uint32_t mesh = hasMesh ? addMesh(name, symbol.primitives, false) : 0;

        JsonLayout json = element();
        json.beginObject();
        addChildren(json, children);
        json.key("extras");
        json.beginObject();
        json.key("components");
        json.value(static_cast<uint64_t>(symbol.componentCount));
        json.key("symbol");
        json.value(name);
        json.end();
        if (hasMesh) {
            json.key("mesh");
            hole(json, GltfHole::MESH, mesh);
        }
        json.key("name");
        json.value(name);
        json.end();
        finishElement(GltfElement::NODE);
        return nodeCount++;
    }

    void addLotNode(const LotMesh& mesh, const std::vector<uint32_t>& children)
    {
        JsonLayout json = element();
        json.beginObject();
        addChildren(json, children);
        if (mesh.lot[0] >= 0) {
            json.key("extras");
            json.beginObject();
            json.key("lot");
            json.beginArray();
            json.value(mesh.lot[0]);
            json.value(mesh.lot[1]);
            json.end();
            json.end();
        }
        json.key("name");
        json.value(lotName(mesh.lot));
        json.end();
        finishElement(GltfElement::NODE).root = true;
        ++nodeCount;
    }

private:
    GltfPiece& piece;
    bool pretty;
    uint32_t accessorCount = 0, meshCount = 0, nodeCount = 0;

    JsonLayout element() { return JsonLayout(piece.text, pretty, ELEMENT_INDENT); }

    GltfElement& finishElement(GltfElement::Kind kind)
    {
        GltfElement element;
        element.kind = kind;
        element.textEnd = piece.text.size();
        element.holesEnd = piece.holes.size();
        piece.elements.push_back(element);
        return piece.elements.back();
    }

    void hole(JsonLayout& json, GltfHole::Kind kind, uint32_t local)
    {
        piece.holes.push_back({json.placeholder(), kind, local});
    }

    // A node's children, by the piece's node numbers; no member for none.
    void addChildren(JsonLayout& json, const std::vector<uint32_t>& children)
    {
        if (children.empty())
            return;
        json.key("children");
        json.beginArray();
        for (uint32_t child : children)
            hole(json, GltfHole::NODE, child);
        json.end();
    }

    uint32_t addInstance(const std::string& name, const MeshInstance& instance)
    {
        JsonLayout json = element();
        json.beginObject();
        json.key("extras");
        json.beginObject();
        json.key("component");
        json.value(static_cast<uint64_t>(instance.component));
        json.end();
        json.key("matrix");
        json.beginArray();
        for (double number : instance.matrix)
            json.value(number);
        json.end();
        json.key("mesh");
        hole(json, GltfHole::ASSET_MESH, static_cast<uint32_t>(piece.instances.size()));
        piece.instances.push_back(instance);
        json.key("name");
        json.value(name);
        json.end();
        finishElement(GltfElement::NODE);
        return nodeCount++;
    }

    uint32_t addAccessor(GltfView view, const void* data, std::size_t count, int componentType, const char* type,
                         std::size_t elementSize, const float* low = nullptr, const float* high = nullptr)
    {
        std::vector<unsigned char>& bytes = piece.bytes[view];
        const unsigned char* from = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), from, from + count * elementSize);

        JsonLayout json = element();
        json.beginObject();
        json.key("bufferView");
        json.value(static_cast<int>(view));
        const std::size_t member = piece.text.size();
        json.key("byteOffset");
        const std::size_t at = json.placeholder();
        piece.holes.push_back({member, GltfHole::BYTE_OFFSET, static_cast<uint32_t>(at - member)});
        json.key("componentType");
        json.value(componentType);
        json.key("count");
        json.value(static_cast<uint64_t>(count));
        if (low) {
            json.key("max");
            json.beginArray();
            for (int k = 0; k < 3; ++k)
                json.value(static_cast<double>(high[k]));
            json.end();
            json.key("min");
            json.beginArray();
            for (int k = 0; k < 3; ++k)
                json.value(static_cast<double>(low[k]));
            json.end();
        }
        json.key("type");
        json.value(std::string(type));
        json.end();
        GltfElement& element = finishElement(GltfElement::ACCESSOR);
        element.view = view;
        element.bytesEnd = bytes.size();
        return accessorCount++;
    }

    PrimitiveIds addPrimitive(const MeshPrimitive& source)
    {
        PrimitiveIds ids;
        const std::size_t vertices = source.vertexCount();
        float low[3], high[3];
        for (int k = 0; k < 3; ++k) {
            low[k] = high[k] = source.positions[k];
            for (std::size_t v = 0; v < vertices; ++v) {
                low[k] = std::min(low[k], source.positions[v * 3 + k]);
                high[k] = std::max(high[k], source.positions[v * 3 + k]);
            }
        }
        ids.position = addAccessor(POSITIONS, source.positions.data(), vertices, FLOAT, "VEC3", 12, low, high);
        ids.normal = addAccessor(NORMALS, source.normals.data(), vertices, FLOAT, "VEC3", 12);

        // glTF's images start at the top row, GL's at the bottom.
        std::vector<float> uv(source.texCoords);
        for (std::size_t v = 0; v < vertices; ++v)
            uv[v * 2 + 1] = 1.0f - uv[v * 2 + 1];
        ids.texCoord = addAccessor(TEX_COORDS, uv.data(), vertices, FLOAT, "VEC2", 8);
        // A mesh shared by its instances names their components in their nodes.
        ids.featureId = source.componentIds.empty()
                            ? NO_ACCESSOR
                            : addAccessor(FEATURE_IDS, source.componentIds.data(), vertices, FLOAT, "SCALAR", 4);

        std::vector<uint32_t> indices;
        indices.reserve(source.quadCount() * 6 + (source.faceVertices == 3 ? vertices : 0));
        for (uint32_t quad = 0; quad < source.quadCount(); ++quad)
            for (int corner : QUAD_TRIANGLES)
                indices.push_back(quad * 4 + corner);
        if (source.faceVertices == 3)
            for (uint32_t v = 0; v < vertices; ++v)
                indices.push_back(v);
        ids.indices = addAccessor(INDICES, indices.data(), indices.size(), UNSIGNED_INT, "SCALAR", 4);
        ids.material = static_cast<uint32_t>(piece.materials.size());
        piece.materials.emplace_back(source.texture, source.doubleSided);
        return ids;
    }
};

}  // namespace

GltfPiece makeGltfLot(const LotMesh& mesh, bool pretty)
{
    GltfPiece piece;
    piece.componentCount = mesh.componentCount;
    piece.notFinite = mesh.notFinite;
    PieceMaker maker(piece, pretty);
    std::vector<uint32_t> symbols;
    for (const SymbolMesh& symbol : mesh.symbols)
        symbols.push_back(maker.addSymbol(symbol));
    maker.addLotNode(mesh, symbols);
    return piece;
}

GltfPiece makeGltfAssetMesh(const std::string& name, const std::vector<MeshPrimitive>& primitives, bool pretty)
{
    GltfPiece piece;
    PieceMaker(piece, pretty).addMesh(name, primitives, true);
    return piece;
}

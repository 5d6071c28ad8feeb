/*
 * Builds one glTF piece of JSON elements and binary views, either from a lot's symbol meshes or
 * from one asset's mesh. PieceMaker appends each element's text and records each cross-reference
 * as a hole with its kind and piece-local number; finishElement closes the element by its text,
 * hole and byte ends. Instance nodes, the mesh, then the symbol node come before the lot node, so
 * a parent lists children already numbered. When compressing, positions go onto a power-of-two
 * grid held by the symbol node. Normals and texture coordinates pass through meshoptimizer
 * filters, and encodeViews encodes each complete view.
 */
#include "export/gltf_lot.h"

#include "export/json_layout.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// glTF's numeric codes.
constexpr int BYTE = 5120;
constexpr int UNSIGNED_SHORT = 5123;
constexpr int UNSIGNED_INT = 5125;
constexpr int FLOAT = 5126;
constexpr int TRIANGLES = 4;

// Compressed views: a position is a whole number of grid steps from a
// corner at or below its symbol mesh's, about POSITION_STEPS along the
// longest side (the step is a power of two: grid points are exact floats and
// short numbers in the JSON);
// a texture coordinate keeps TEX_COORD_BITS bits of mantissa beside the
// exponent its vertex's two share, a normal 8 bits of each octahedral
// coordinate.
constexpr double POSITION_STEPS = 16383;
// The largest value an unsigned short holds. Since the scale is at least span/POSITION_STEPS and
// the offset floors down by under one step, a coordinate needs at most about 16384 steps, well
// within this.
constexpr double MOST_STEPS = 65535;  // of 16 bits
constexpr int TEX_COORD_BITS = 14;
constexpr int NORMAL_BITS = 8;

// How an accessor's elements lie in its view.
struct AccessorFormat {
    int componentType;
    bool normalized;
    const char* type;
    // QUANTIZED_POSITION pads three shorts to 8 bytes; an octahedral normal is four signed bytes.
    uint32_t size;                // bytes of an element, padding included
    const char* filter = nullptr; // of a compressed view
};
constexpr AccessorFormat FLOAT_VEC3 = {FLOAT, false, "VEC3", 12};
constexpr AccessorFormat FLOAT_VEC2 = {FLOAT, false, "VEC2", 8};
constexpr AccessorFormat FLOAT_SCALAR = {FLOAT, false, "SCALAR", 4};
constexpr AccessorFormat QUANTIZED_POSITION = {UNSIGNED_SHORT, false, "VEC3", 8};
constexpr AccessorFormat OCTAHEDRAL_NORMAL = {BYTE, true, "VEC3", 4, "OCTAHEDRAL"};
constexpr AccessorFormat EXPONENTIAL_VEC2 = {FLOAT, false, "VEC2", 8, "EXPONENTIAL"};

// A symbol mesh's positions on their grid: world = offset + scale * q, the
// node's translation and (uniform, so normals keep their directions) scale.
struct PositionGrid {
    double offset[3];
    double scale;
};

PositionGrid gridOf(const std::vector<MeshPrimitive>& primitives)
{
    // The bounds run over every coordinate of every primitive; the index i % 3 picks x, y or z
    // from the flat position array.
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const MeshPrimitive& primitive : primitives)
        for (std::size_t i = 0; i < primitive.positions.size(); ++i) {
            low[i % 3] = std::min(low[i % 3], static_cast<double>(primitive.positions[i]));
            high[i % 3] = std::max(high[i % 3], static_cast<double>(primitive.positions[i]));
        }
    double longest = 0;
    for (int k = 0; k < 3; ++k)
        longest = std::max(longest, (high[k] - low[k]) / POSITION_STEPS);
    PositionGrid grid;
    // The scale is the smallest power of two at least longest. For example, a 100-unit side gives
    // longest = 100/16383 ≈ 0.0061, log2 ≈ -7.36, rounded up to -7, so the scale is 2^-7 =
    // 0.0078125 and the side spans 12800 steps. With zero extent the scale is 1.
    grid.scale = longest > 0 ? std::exp2(std::ceil(std::log2(longest))) : 1;
    for (int k = 0; k < 3; ++k)
        grid.offset[k] = std::floor(low[k] / grid.scale) * grid.scale;
    return grid;
}

// Where the matrix places a child of a node that applies the grid: the grid's
// transform undone first.
void beforeGrid(const PositionGrid& grid, const double matrix[16], double out[16])
{
    // The matrix is column-major, so out = inverse(grid) * matrix. A translation column has a
    // fourth entry of 1 and becomes (t - offset) / scale. The parent node applies offset + scale *
    // x, which restores t. The other columns have a fourth entry of 0 and are only divided by the
    // scale.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row)
            out[column * 4 + row] = (matrix[column * 4 + row] - grid.offset[row] * matrix[column * 4 + 3]) / grid.scale;
        out[column * 4 + 3] = matrix[column * 4 + 3];
    }
}

// A view's bytes as EXT_meshopt_compression encodes them: triangles' indices
// by meshoptimizer's index codec (its version 1, which the extension names),
// anything else as vertices.
void encodeView(GltfView view, const std::vector<unsigned char>& bytes, GltfCompressedView& compressed)
{
    static std::once_flag indexVersion;
    // Setting the codec version is global to meshoptimizer; call_once makes it happen a single
    // time even when pieces are built on several threads.
    std::call_once(indexVersion, [] { meshopt_encodeIndexVersion(1); });
    std::vector<unsigned char>& out = compressed.encoded;
    // The stride is the one addAccessor set for this view, so every accessor in a view must share
    // an element size.
    const std::size_t count = bytes.size() / compressed.stride;
    if (view == INDICES) {
        std::vector<unsigned int> indices(count);
        std::size_t vertices = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (compressed.stride == 2) {
                uint16_t index;
                std::memcpy(&index, &bytes[i * 2], 2);
                indices[i] = index;
            } else {
                std::memcpy(&indices[i], &bytes[i * 4], 4);
            }
            // The index codec's bound needs the vertex count, taken as the largest index plus one.
            vertices = std::max<std::size_t>(vertices, indices[i] + 1);
        }
        // The buffer is sized to the codec's worst case, then shrunk to the bytes actually
        // written.
        out.resize(meshopt_encodeIndexBufferBound(count, vertices));
        out.resize(meshopt_encodeIndexBuffer(out.data(), out.size(), indices.data(), count));
    } else {
        out.resize(meshopt_encodeVertexBufferBound(count, compressed.stride));
        out.resize(meshopt_encodeVertexBuffer(out.data(), out.size(), bytes.data(), count, compressed.stride));
    }
}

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
    // Compressed pieces take their index size, 2 or 4 bytes, from the
    // largest mesh they will hold: their indices share one view.
    PieceMaker(GltfPiece& piece, bool pretty, bool compress, std::size_t mostVertices)
        : piece(piece), pretty(pretty), indexSize(compress && mostVertices <= 65536 ? 2 : 4)
    {
        piece.compressed = compress;
    }

    // Its accessors first, then the mesh; the mesh's local number. Its
    // positions on the grid, when given.
    uint32_t addMesh(const std::string& name, const std::vector<MeshPrimitive>& primitives, bool asset,
                     const PositionGrid* grid = nullptr)
    {
        // The accessors are written first, so their local numbers exist when the mesh's text
        // refers to them.
        std::vector<PrimitiveIds> ids;
        ids.reserve(primitives.size());
        for (const MeshPrimitive& primitive : primitives)
            ids.push_back(addPrimitive(primitive, grid));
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
            // The keys go in byte order, as every object in this file writes its keys; '_' sorts
            // after the capital letters.
            const std::pair<const char*, uint32_t> attributes[] = {{"NORMAL", primitive.normal},
                                                                   {"POSITION", primitive.position},
                                                                   {"TEXCOORD_0", primitive.texCoord},
                                                                   {"_FEATURE_ID_0", primitive.featureId}};
            for (const auto& [name, accessor] : attributes) {
                // Only a feature-id accessor can be absent; the other three are always added.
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
        const bool hasMesh = !symbol.primitives.empty();
        // Only a compressed piece uses the grid, and only for a symbol that has a mesh to place on
        // it.
        const bool onGrid = hasMesh && piece.compressed;
        const PositionGrid grid = onGrid ? gridOf(symbol.primitives) : PositionGrid{};
        std::vector<uint32_t> children;
        for (const MeshInstance& instance : symbol.instances)
            children.push_back(addInstance(name, instance, onGrid ? &grid : nullptr));
        // A symbol without primitives gets no mesh; the 0 is then never written, because the
        // "mesh" member is skipped.
        const uint32_t mesh = hasMesh ? addMesh(name, symbol.primitives, false, onGrid ? &grid : nullptr) : 0;

        JsonLayout json = element();
        json.beginObject();
        // The instance nodes were added first, so their node numbers are already known here.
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
        if (onGrid) {
            json.key("scale");
            json.beginArray();
            // The grid's scale is uniform, so the same number is written for all three axes.
            for (int k = 0; k < 3; ++k)
                json.value(grid.scale);
            json.end();
            json.key("translation");
            json.beginArray();
            for (double offset : grid.offset)
                json.value(offset);
            json.end();
        }
        json.end();
        finishElement(GltfElement::NODE);
        return nodeCount++;
    }

    // Each compressed view encoded, once the piece is complete.
    void encodeViews()
    {
        if (!piece.compressed)
            return;
        // This runs after every accessor is appended: each view is encoded whole, with the single
        // stride and filter its accessors set.
        for (int view = 0; view < VIEW_COUNT; ++view)
            if (!piece.bytes[view].empty())
                encodeView(static_cast<GltfView>(view), piece.bytes[view], piece.compressedViews[view]);
    }

    void addLotNode(const LotMesh& mesh, const std::vector<uint32_t>& children)
    {
        JsonLayout json = element();
        json.beginObject();
        addChildren(json, children);
        // A negative first lot number leaves out the lot extras; the name is still written.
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
        // The lot node is marked as the piece's root. Its number is counted but not returned,
        // because nothing in the piece refers to it.
        finishElement(GltfElement::NODE).root = true;
        ++nodeCount;
    }

private:
    GltfPiece& piece;
    bool pretty;
    uint32_t indexSize;  // bytes
    uint32_t accessorCount = 0, meshCount = 0, nodeCount = 0;

    JsonLayout element() { return JsonLayout(piece.text, pretty, ELEMENT_INDENT); }

    // The returned reference points into piece.elements, so it is valid only until the next
    // push_back; callers use it at once.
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
        // The hole records where the JSON holds a placeholder, which kind of element the number
        // refers to, and its piece-local number.
        piece.holes.push_back({json.placeholder(), kind, local});
    }

    // A node's children, by the piece's node numbers; no member for none.
    void addChildren(JsonLayout& json, const std::vector<uint32_t>& children)
    {
        // An empty list writes no "children" member at all, rather than an empty array.
        if (children.empty())
            return;
        json.key("children");
        json.beginArray();
        for (uint32_t child : children)
            hole(json, GltfHole::NODE, child);
        json.end();
    }

    // Under a node that applies grid, the instance's matrix undoes it.
    uint32_t addInstance(const std::string& name, const MeshInstance& instance, const PositionGrid* grid)
    {
        double placed[16];
        if (grid)
            beforeGrid(*grid, instance.matrix, placed);
        else
            std::copy(instance.matrix, instance.matrix + 16, placed);
        JsonLayout json = element();
        json.beginObject();
        json.key("extras");
        json.beginObject();
        json.key("component");
        json.value(static_cast<uint64_t>(instance.component));
        json.end();
        json.key("matrix");
        json.beginArray();
        for (double number : placed)
            json.value(number);
        json.end();
        json.key("mesh");
        // The local number is this instance's index in piece.instances, taken before the push_back
        // that adds it.
        hole(json, GltfHole::ASSET_MESH, static_cast<uint32_t>(piece.instances.size()));
        piece.instances.push_back(instance);
        json.key("name");
        json.value(name);
        json.end();
        finishElement(GltfElement::NODE);
        return nodeCount++;
    }

    // low and high: the accessor's min and max, three numbers each, or null.
    uint32_t addAccessor(GltfView view, const void* data, std::size_t count, const AccessorFormat& format,
                         const double* low = nullptr, const double* high = nullptr)
    {
        std::vector<unsigned char>& bytes = piece.bytes[view];
        const unsigned char* from = static_cast<const unsigned char*>(data);
        // The accessor's bytes are appended to its view, count elements of format.size bytes each.
        bytes.insert(bytes.end(), from, from + count * format.size);
        if (piece.compressed) {
            piece.compressedViews[view].stride = format.size;
            piece.compressedViews[view].filter = format.filter;
        }

        JsonLayout json = element();
        json.beginObject();
        json.key("bufferView");
        hole(json, GltfHole::VIEW, view);
        const std::size_t member = piece.text.size();
        json.key("byteOffset");
        const std::size_t at = json.placeholder();
        // The offset hole is placed at the start of the "byteOffset" member; its number is the
        // distance from there to the placeholder.
        piece.holes.push_back({member, GltfHole::BYTE_OFFSET, static_cast<uint32_t>(at - member)});
        json.key("componentType");
        json.value(format.componentType);
        json.key("count");
        json.value(static_cast<uint64_t>(count));
        if (low) {
            // Quantized bounds are written as whole numbers; float bounds as they are.
            const bool whole = format.componentType != FLOAT;
            // "max" is written before "min", which keeps the keys in byte order.
            for (const double* bound : {high, low}) {
                json.key(bound == high ? "max" : "min");
                json.beginArray();
                for (int k = 0; k < 3; ++k)
                    whole ? json.value(static_cast<uint64_t>(bound[k])) : json.value(bound[k]);
                json.end();
            }
        }
        if (format.normalized) {
            json.key("normalized");
            json.value(true);
        }
        json.key("type");
        json.value(std::string(format.type));
        json.end();
        GltfElement& element = finishElement(GltfElement::ACCESSOR);
        element.view = view;
        // bytesEnd records the view's length once this accessor's bytes are in.
        element.bytesEnd = bytes.size();
        return accessorCount++;
    }

    uint32_t addPositions(const MeshPrimitive& source, const PositionGrid* grid)
    {
        const std::size_t vertices = source.vertexCount();
        double low[3], high[3];
        if (!grid) {
            for (int k = 0; k < 3; ++k) {
                // Without a grid, the float bounds start from the first vertex's coordinates and
                // cover every vertex.
                low[k] = high[k] = source.positions[k];
                for (std::size_t v = 0; v < vertices; ++v) {
                    low[k] = std::min(low[k], static_cast<double>(source.positions[v * 3 + k]));
                    high[k] = std::max(high[k], static_cast<double>(source.positions[v * 3 + k]));
                }
            }
            return addAccessor(POSITIONS, source.positions.data(), vertices, FLOAT_VEC3, low, high);
        }
        std::vector<uint16_t> steps(vertices * 4, 0);  // x, y, z and a zero to keep them 4-byte aligned
        for (int k = 0; k < 3; ++k) {
            // The step bounds start inverted, so the first vertex sets both bounds.
            low[k] = MOST_STEPS;
            high[k] = 0;
        }
        for (std::size_t v = 0; v < vertices; ++v)
            for (int k = 0; k < 3; ++k) {
                // Each coordinate becomes a rounded step count from the offset, clamped to
                // 0..65535. For example, 1.0 with offset -3.3046875 and scale 2^-7 gives 4.3046875
                // / 0.0078125 = 551 steps.
                const double step = std::round((source.positions[v * 3 + k] - grid->offset[k]) / grid->scale);
                steps[v * 4 + k] = static_cast<uint16_t>(std::clamp(step, 0.0, MOST_STEPS));
                low[k] = std::min(low[k], static_cast<double>(steps[v * 4 + k]));
                high[k] = std::max(high[k], static_cast<double>(steps[v * 4 + k]));
            }
        return addAccessor(POSITIONS, steps.data(), vertices, QUANTIZED_POSITION, low, high);
    }

    uint32_t addNormals(const MeshPrimitive& source)
    {
        const std::size_t vertices = source.vertexCount();
        if (!piece.compressed)
            return addAccessor(NORMALS, source.normals.data(), vertices, FLOAT_VEC3);
        // The normals are widened to four floats per vertex, so the octahedral filter writes one
        // four-byte element per vertex.
        std::vector<float> four(vertices * 4, 0.0f);
        for (std::size_t v = 0; v < vertices; ++v)
            std::copy_n(&source.normals[v * 3], 3, &four[v * 4]);
        std::vector<int8_t> octahedral(vertices * 4);
        meshopt_encodeFilterOct(octahedral.data(), vertices, 4, NORMAL_BITS, four.data());
        return addAccessor(NORMALS, octahedral.data(), vertices, OCTAHEDRAL_NORMAL);
    }

    uint32_t addTexCoords(const MeshPrimitive& source)
    {
        const std::size_t vertices = source.vertexCount();
        // glTF's images start at the top row, GL's at the bottom.
        std::vector<float> uv(source.texCoords);
        for (std::size_t v = 0; v < vertices; ++v)
            uv[v * 2 + 1] = 1.0f - uv[v * 2 + 1];
        if (!piece.compressed)
            return addAccessor(TEX_COORDS, uv.data(), vertices, FLOAT_VEC2);
        std::vector<uint32_t> exponential(vertices * 2);
        // Each vertex becomes two 32-bit values, 8 bytes, keeping TEX_COORD_BITS of mantissa.
        meshopt_encodeFilterExp(exponential.data(), vertices, 8, TEX_COORD_BITS, uv.data());
        return addAccessor(TEX_COORDS, exponential.data(), vertices, EXPONENTIAL_VEC2);
    }

    uint32_t addIndices(const MeshPrimitive& source)
    {
        const std::size_t vertices = source.vertexCount();
        std::vector<uint32_t> indices;
        indices.reserve(source.quadCount() * 6 + (source.faceVertices == 3 ? vertices : 0));
        // Quad q becomes the triangles (4q, 4q+1, 4q+2) and (4q, 4q+2, 4q+3); quad 1, for example,
        // gives 4, 5, 6, 4, 6, 7.
        for (uint32_t quad = 0; quad < source.quadCount(); ++quad)
            for (int corner : QUAD_TRIANGLES)
                indices.push_back(quad * 4 + corner);
        if (source.faceVertices == 3)
            for (uint32_t v = 0; v < vertices; ++v)
                indices.push_back(v);
        if (indexSize == 4)
            return addAccessor(INDICES, indices.data(), indices.size(), {UNSIGNED_INT, false, "SCALAR", 4});
        // With two-byte indices, each index is narrowed to a short.
        const std::vector<uint16_t> shortIndices(indices.begin(), indices.end());
        return addAccessor(INDICES, shortIndices.data(), indices.size(), {UNSIGNED_SHORT, false, "SCALAR", 2});
    }

    PrimitiveIds addPrimitive(const MeshPrimitive& source, const PositionGrid* grid)
    {
        PrimitiveIds ids;
        // The call order fixes the accessors' local numbers within the primitive: position,
        // normal, texture coordinate, feature id, then indices.
        ids.position = addPositions(source, grid);
        ids.normal = addNormals(source);
        ids.texCoord = addTexCoords(source);
        // A mesh shared by its instances names their components in their nodes.
        ids.featureId = source.componentIds.empty() ? NO_ACCESSOR
                                                    : addAccessor(FEATURE_IDS, source.componentIds.data(),
                                                                  source.vertexCount(), FLOAT_SCALAR);
        ids.indices = addIndices(source);
        // Each primitive gets its own material entry, numbered by its place in piece.materials.
        ids.material = static_cast<uint32_t>(piece.materials.size());
        piece.materials.emplace_back(source.texture, source.doubleSided);
        return ids;
    }
};

// The most vertices of one primitive.
std::size_t mostVertices(const std::vector<MeshPrimitive>& primitives, std::size_t most = 0)
{
    // The count carries on from most, so calls can be chained across several meshes.
    for (const MeshPrimitive& primitive : primitives)
        most = std::max(most, primitive.vertexCount());
    return most;
}

}  // namespace

GltfPiece makeGltfLot(const LotMesh& mesh, bool pretty, bool compress)
{
    GltfPiece piece;
    piece.componentCount = mesh.componentCount;
    piece.notFinite = mesh.notFinite;
    std::size_t most = 0;
    // Every symbol's largest primitive is found before PieceMaker is built, because one index size
    // serves the whole piece.
    for (const SymbolMesh& symbol : mesh.symbols)
        most = mostVertices(symbol.primitives, most);
    PieceMaker maker(piece, pretty, compress, most);
    std::vector<uint32_t> symbols;
    for (const SymbolMesh& symbol : mesh.symbols)
        symbols.push_back(maker.addSymbol(symbol));
    // The symbol nodes become the lot node's children, in the order of mesh.symbols.
    maker.addLotNode(mesh, symbols);
    maker.encodeViews();
    return piece;
}

GltfPiece makeGltfAssetMesh(const std::string& name, const std::vector<MeshPrimitive>& primitives, bool pretty,
                            bool compress)
{
    GltfPiece piece;
    PieceMaker maker(piece, pretty, compress, mostVertices(primitives));
    // An asset mesh is written without a grid, even when compressed, so its positions stay floats;
    // only its extras name it as an asset.
    maker.addMesh(name, primitives, true);
    maker.encodeViews();
    return piece;
}

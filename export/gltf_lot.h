// A lot's share of a glTF file, made on any thread while earlier lots are
// written: the bytes it adds to each of the geometry's buffer views, and the
// JSON text of its accessors, meshes and nodes. What depends on the lots
// before it is left as holes that the writer fills, lot by lot in order, on
// its own thread: the indices of accessors, meshes, nodes and materials, the
// accessors' offsets in the views, and the meshes its placed assets share
// with other lots. So the text costs the writer a copy and a few numbers,
// and the file is the same whatever thread made it.
//
// A compressed piece (EXT_meshopt_compression with KHR_mesh_quantization)
// has views of its own, encoded on the thread that made it: positions as
// 16-bit whole numbers on a grid per symbol mesh that the symbol's node
// scales back (a placed asset's mesh keeps its floats), normals in 8-bit
// octahedral form, texture coordinates as floats of fewer bits, indices of
// 16 bits where they fit.
#pragma once

#include "export/mesh.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The geometry's buffer views, in buffer order.
enum GltfView : uint8_t { POSITIONS, NORMALS, TEX_COORDS, FEATURE_IDS, INDICES, VIEW_COUNT };

// A number in an element's text that only the writer knows.
struct GltfHole {
    enum Kind : uint8_t {
        VIEW,         // of the buffer view of GltfView `local`: the piece's own when compressed
        ACCESSOR,     // the index of the piece's accessor number `local`
        MESH,         // of its mesh number `local`
        NODE,         // of its node number `local`
        MATERIAL,     // of the material of GltfPiece::materials[local]
        ASSET_MESH,   // of the mesh GltfPiece::instances[local] places
        BYTE_OFFSET,  // the accessor's offset in its view, after the `local` characters of text at
                      // `at` (its member's key); the key too is left out when the offset is 0.
                      // A compressed piece's offset is within its own view
    };
    std::size_t at;  // in GltfPiece::text
    Kind kind;
    uint32_t local;
};

// Elements in the order the writer appends them; each one's text, holes and
// (for an accessor) bytes start where the previous one's end.
struct GltfElement {
    enum Kind : uint8_t { ACCESSOR, MESH, NODE };
    Kind kind;
    bool root = false;         // NODE: the lot's own node, a root of the scene
    GltfView view = POSITIONS; // ACCESSOR: the view its bytes go to
    std::size_t bytesEnd = 0;  // ACCESSOR: in GltfPiece::bytes[view]
    std::size_t textEnd = 0;   // in GltfPiece::text
    std::size_t holesEnd = 0;  // in GltfPiece::holes
};

// How a compressed piece's view is encoded (EXT_meshopt_compression).
struct GltfCompressedView {
    uint32_t stride = 0;           // bytes of an element: one vertex's attribute, one index
    const char* filter = nullptr;  // "OCTAHEDRAL", "EXPONENTIAL", or null for none
    std::vector<unsigned char> encoded;  // what the file holds
};

struct GltfPiece {
    // Compressed: each view's bytes before encoding, as long as a reader decodes them.
    std::vector<unsigned char> bytes[VIEW_COUNT];
    bool compressed = false;
    GltfCompressedView compressedViews[VIEW_COUNT];  // when compressed
    std::string text;  // each element laid out as StreamedJson lays out an array's element
    std::vector<GltfHole> holes;
    std::vector<GltfElement> elements;
    std::vector<std::pair<Symbol, bool>> materials;  // texture, double-sided
    std::vector<MeshInstance> instances;
    std::size_t componentCount = 0;
    std::size_t notFinite = 0;
};

// The lot's nodes (one per symbol, its placed assets as child nodes, then
// the lot's root), its symbols' meshes and their accessors.
GltfPiece makeGltfLot(const LotMesh& mesh, bool pretty, bool compress = false);

// One mesh of triangles in its own frame, shared by the nodes that place
// it (extras: "asset"): its accessors, then the mesh.
GltfPiece makeGltfAssetMesh(const std::string& name, const std::vector<MeshPrimitive>& primitives, bool pretty,
                            bool compress = false);

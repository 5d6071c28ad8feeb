// Buildings as triangle meshes, exactly as the window draws them: the faces
// of every component box (boxVertices, shared with the renderer) at their
// world positions, with the window's texture coordinates and outward
// normals. No GL, no files: the format writers turn a LotMesh into bytes.
#pragma once

#include "scene/box_geometry.h"
#include "scene/component.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Faces of the components of one symbol that share one texture image and
// sidedness. Every face is a quad of 4 vertices; it is drawn as the
// triangles (0, 1, 2) and (0, 2, 3). Only faces of which both triangles have
// area are kept. A component flat along one axis (a facade of depth 0) gives
// one face, the one facing the positive side of that axis: Comp turns each
// side face so that its +z points out of the mass, and that is the face the
// window shows from outside. The window draws the other side too, from
// inside; in a file a second face in the same place with the opposite normal
// is what a renderer that does not cull back faces may hit and shade dark,
// so it is left out and the material is double-sided instead. For the same
// reason a flat component lying exactly on a face of a box that faces the
// other way (the top of a mass under a flat roof), hidden by the box from
// every side, has no face at all. A placed mesh gives triangles of 3
// vertices, in primitives of their own.
struct MeshPrimitive {
    Symbol texture;                   // image name under textures/; never empty
    bool doubleSided = false;         // faces of flat components, seen from both sides
    int faceVertices = 4;             // 4: quads of box faces; 3: triangles of placed meshes
    std::vector<float> positions;     // x, y, z per vertex, in the world; y up
    std::vector<float> normals;       // unit, per vertex
    std::vector<float> texCoords;     // s, t per vertex, as the window draws them
    std::vector<float> componentIds;  // per vertex: the component's index in its lot

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t faceCount() const { return vertexCount() / faceVertices; }
    std::size_t quadCount() const { return faceVertices == 4 ? faceCount() : 0; }
};

// A component that carries a mesh, placed by a matrix instead of written out:
// the mesh's own vertices v go to the world at matrix * (v, 1).
struct MeshInstance {
    uint32_t mesh;         // scene/component_mesh.h
    Symbol texture;        // for the mesh's parts without their own image; never empty
    double matrix[16];     // column-major: Rz * Ry * Rx * translate(position + fit offset) * scale(fit)
    std::size_t component; // its index in its lot
};

struct SymbolMesh {
    Symbol symbol;                         // exportSymbol of its components
    std::size_t componentCount = 0;        // including those with no face of any area
    std::vector<MeshPrimitive> primitives; // one per texture and kind of face, in order of first use
    std::vector<MeshInstance> instances;   // components with meshes, when placed by matrix
};

// The symbol a user knows a component by: the one its grammar rule named
// ("window") for a component that Texture finished and renamed "terminal",
// else its symbol.
Symbol exportSymbol(const BuildingComponent& component);

// One building: its lot and its components grouped by export symbol, in order of
// first appearance, each symbol's faces grouped by texture.
struct LotMesh {
    int lot[2] = {-1, -1};  // grid indices of a city lot; -1 for a lone building
    std::size_t componentCount = 0;
    std::size_t notFinite = 0;  // components left out: not finite numbers (isFinite)
    std::vector<SymbolMesh> symbols;

    std::size_t quadCount() const;
};

// Components that carry a mesh become instances, or, with placeMeshes,
// triangles at their places in the world, as the window draws them.
LotMesh buildLotMesh(const Building& building, bool placeMeshes = false);

// "lot_I_J" for a city lot, "building" for a lone building.
std::string lotName(const int lot[2]);

// Meshes that components carry in place of their box: assets that Model reads
// from assets/, and any shape an operation makes as a mesh. A component holds
// the id of its mesh (0: it is its box). A mesh lies in its own frame and is
// fitted to the component's scope box where it is drawn or exported (meshFit),
// so one mesh serves every component that carries it.
#pragma once

#include "scene/component.h"
#include "scene/symbol.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t NO_MESH = 0;

struct MeshVertex {
    float position[3];  // in the mesh's own frame: +y up, front towards +z
    float normal[3];    // unit length
    float texCoord[2];  // t = 0 at the image's bottom row
};

// Triangles that share one material.
struct MeshPart {
    Symbol texture;                  // image under textures/; empty: the component's texture
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;   // three per triangle, counter-clockwise seen from outside
};

struct ComponentMesh {
    std::string name;             // the asset's file name, for messages and exports
    std::vector<MeshPart> parts;
    float bounds[6] = {0, 0, 0, 0, 0, 0};  // min x, y, z, then max x, y, z of the vertices
    uint64_t digest = 0;          // of the geometry and textures; equal meshes, equal digests

    size_t triangleCount() const;
    // Bounds and digest from the parts; called once the parts are filled.
    void finish();
};

// Adds the mesh to the process's table and returns its id. A mesh equal to
// one already there (same name and digest) gets that one's id, so loading a
// grammar again adds nothing. Ids are never reused: components made before a
// load keep their meshes. Safe from any thread, as meshById is.
uint32_t addMesh(ComponentMesh mesh);
// The mesh of an id; null for NO_MESH and ids never given.
const ComponentMesh* meshById(uint32_t id);
// The component's mesh, or null when it is its box.
inline const ComponentMesh* meshOf(const BuildingComponent& component)
{
    return component.mesh == NO_MESH ? nullptr : meshById(component.mesh);
}

// Where a mesh lies in a component's box: a vertex v goes to the point
// offset + scale * v of the box's frame (before the component's position and
// rotation). Along each axis where the box has a size, the mesh's bounds map
// onto 0 to size. Along an axis where it has none (a facade), the mesh keeps
// its own extent, scaled by the smallest of the other axes' scales (a cornice
// stretched along a wall keeps the depth its height gives it), and stands on
// the box's plane on the positive side, which the faces of Comp turn outward.
struct MeshFit {
    float scale[3];
    float offset[3];
};
MeshFit meshFit(const BuildingComponent& component, const ComponentMesh& mesh);

// The fitted point and normal of a vertex in the box's frame.
void fitPoint(const MeshFit& fit, const float v[3], float out[3]);
void fitNormal(const MeshFit& fit, const float n[3], float out[3]);

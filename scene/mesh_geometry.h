// A component's mesh as the scene draws it: fitted to the component's box
// (meshFit) in its local frame, part by part as triangles, then its outline:
// the faces of the box around the fitted mesh, drawn as lines as a box
// component's faces are (every edge of a detailed mesh drawn four pixels
// wide would bury it in red). Both ways of drawing and the OBJ export read these
// floats, so they agree to the bit. No GL here.
#pragma once

#include "scene/box_geometry.h"
#include "scene/component_mesh.h"

#include <cstddef>
#include <vector>

struct MeshDrawPart {
    size_t first, count;  // vertices of its triangles
    Symbol texture;       // its own, else the component's (empty: the default)
};

struct MeshGeometry {
    std::vector<BoxVertex> vertices;   // the parts' triangles, then the outline's quads
    std::vector<MeshDrawPart> parts;
    size_t outlineFirst = 0, outlineCount = 0;  // vertices of the quads, BOX_VERTICES of them
};

void meshGeometry(const BuildingComponent& component, const ComponentMesh& mesh, MeshGeometry& out);

/*
 * Unrolls a component's mesh into unindexed triangles fitted to the component's box, with one draw
 * range for each mesh part, then appends the faces of the box around the fitted mesh as its
 * outline. The caller's MeshGeometry is cleared first, so one can be passed again and again.
 */
#include "scene/mesh_geometry.h"

#include <algorithm>

void meshGeometry(const BuildingComponent& component, const ComponentMesh& mesh, MeshGeometry& out)
{
    out.vertices.clear();
    out.parts.clear();
    const MeshFit fit = meshFit(component, mesh);
    auto add = [&](const MeshVertex& v) {
        BoxVertex b;
        b.texCoord[0] = v.texCoord[0];
        b.texCoord[1] = v.texCoord[1];
        fitNormal(fit, v.normal, b.normal);
        fitPoint(fit, v.position, b.position);
        out.vertices.push_back(b);
    };
    // A mirroring fit (a negative size) turns the triangles inside out;
    // their corners go the other way round to face out again.
    const bool mirrored = ((fit.scale[0] < 0) != (fit.scale[1] < 0)) != (fit.scale[2] < 0);
    for (const MeshPart& part : mesh.parts) {
        // count drops a trailing partial triangle, as the loop below does; first is where the
        // part's vertices begin in out.vertices.
        MeshDrawPart drawn{out.vertices.size(), part.indices.size() / 3 * 3,
                           part.texture.empty() ? component.texture : part.texture};
        for (size_t t = 0; t + 2 < part.indices.size(); t += 3)
            for (int k = 0; k < 3; ++k)
                add(part.vertices[part.indices[t + (mirrored ? 2 - k : k)]]);
        out.parts.push_back(drawn);
    }
    out.outlineFirst = out.vertices.size();
    float a[3], b[3], low[3], high[3];
    fitPoint(fit, mesh.bounds, a);
    fitPoint(fit, mesh.bounds + 3, b);
    // A negative scale puts the fitted minimum above the fitted maximum, so each axis is sorted
    // before the box is sized.
    for (int k = 0; k < 3; ++k) {
        low[k] = std::min(a[k], b[k]);
        high[k] = std::max(a[k], b[k]);
    }
    // The faces of that box, as boxVertices gives a box's, each image once.
    BuildingComponent around;
    around.spanTexture = false;
    for (int k = 0; k < 3; ++k)
        around.size[k] = high[k] - low[k];
    BoxVertex box[BOX_VERTICES];
    const float unused[6] = {0, 0, 0, 0, 0, 0};
    boxVertices(around, unused, box);
    // Each vertex is shifted by low so that the box encloses the fitted mesh.
    for (BoxVertex& v : box) {
        for (int k = 0; k < 3; ++k)
            v.position[k] += low[k];
        out.vertices.push_back(v);
    }
    out.outlineCount = out.vertices.size() - out.outlineFirst;
}

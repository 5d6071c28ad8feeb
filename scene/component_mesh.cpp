#include "scene/component_mesh.h"

#include "scene/append_only_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

// Ids are positions in this table plus one. Meshes are added under the
// lock and read without one, from any thread (derivations and exports read
// them on several).
AppendOnlyTable<ComponentMesh, 16>& meshTable()
{
    static AppendOnlyTable<ComponentMesh, 16> table;
    return table;
}

std::mutex addingMesh;
// The ids of the table's meshes by digest, so that an equal mesh is found
// without reading them all; guarded by addingMesh.
std::unordered_multimap<uint64_t, uint32_t> meshesByDigest;

// FNV-1a, as the component digests use.
void hashBytes(uint64_t& hash, const void* data, size_t count)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < count; ++k) {
        hash ^= p[k];
        hash *= 0x100000001b3ull;
    }
}

}  // namespace

size_t ComponentMesh::triangleCount() const
{
    size_t count = 0;
    for (const MeshPart& part : parts)
        count += part.indices.size() / 3;
    return count;
}

void ComponentMesh::finish()
{
    for (int k = 0; k < 3; ++k) {
        bounds[k] = 0;
        bounds[k + 3] = 0;
    }
    bool any = false;
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const MeshPart& part : parts) {
        const std::string& texture = part.texture.str();
        hashBytes(hash, texture.c_str(), texture.size() + 1);
        const size_t vertexCount = part.vertices.size(), indexCount = part.indices.size();
        hashBytes(hash, &vertexCount, sizeof vertexCount);
        hashBytes(hash, part.vertices.data(), vertexCount * sizeof(MeshVertex));
        hashBytes(hash, &indexCount, sizeof indexCount);
        hashBytes(hash, part.indices.data(), indexCount * sizeof(uint32_t));
        for (const MeshVertex& v : part.vertices) {
            for (int k = 0; k < 3; ++k) {
                bounds[k] = any ? std::min(bounds[k], v.position[k]) : v.position[k];
                bounds[k + 3] = any ? std::max(bounds[k + 3], v.position[k]) : v.position[k];
            }
            any = true;
        }
    }
    digest = hash;
}

uint32_t addMesh(ComponentMesh mesh)
{
    std::lock_guard<std::mutex> lock(addingMesh);
    AppendOnlyTable<ComponentMesh, 16>& table = meshTable();
    const auto [first, last] = meshesByDigest.equal_range(mesh.digest);
    for (auto k = first; k != last; ++k)
        if (table[k->second - 1].name == mesh.name)
            return k->second;
    const uint64_t digest = mesh.digest;
    const uint32_t id = static_cast<uint32_t>(table.add(std::move(mesh)) + 1);
    meshesByDigest.emplace(digest, id);
    return id;
}

const ComponentMesh* meshById(uint32_t id)
{
    const AppendOnlyTable<ComponentMesh, 16>& table = meshTable();
    return id == NO_MESH || id > table.size() ? nullptr : &table[id - 1];
}

MeshFit meshFit(const BuildingComponent& component, const ComponentMesh& mesh)
{
    MeshFit fit;
    float extent[3];
    bool fitted[3];
    float kept = 0;  // the smallest of the fitted axes' scales; 1 when none is fitted
    for (int k = 0; k < 3; ++k) {
        extent[k] = mesh.bounds[k + 3] - mesh.bounds[k];
        fitted[k] = component.size[k] != 0.0f && extent[k] > 0.0f;
        if (fitted[k]) {
            fit.scale[k] = component.size[k] / extent[k];
            kept = kept == 0 ? std::fabs(fit.scale[k]) : std::min(kept, std::fabs(fit.scale[k]));
        }
    }
    if (kept == 0)
        kept = 1;
    for (int k = 0; k < 3; ++k) {
        if (!fitted[k])
            fit.scale[k] = kept;
        // The mesh's minimum lands on the box's 0, its maximum on the size.
        fit.offset[k] = -mesh.bounds[k] * fit.scale[k];
    }
    return fit;
}

void fitPoint(const MeshFit& fit, const float v[3], float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = fit.offset[k] + fit.scale[k] * v[k];
}

void fitNormal(const MeshFit& fit, const float n[3], float out[3])
{
    // Normals go by the inverse transpose of the scale.
    float length = 0;
    for (int k = 0; k < 3; ++k) {
        out[k] = fit.scale[k] != 0.0f ? n[k] / fit.scale[k] : n[k];
        length += out[k] * out[k];
    }
    length = std::sqrt(length);
    if (length > 0)
        for (int k = 0; k < 3; ++k)
            out[k] /= length;
}

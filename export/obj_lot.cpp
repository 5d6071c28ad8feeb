/*
 * makeObjLot walks a lot's vertices in mesh order: symbol, then primitive, then vertex. For each
 * it writes the "v" and "vt" lines and records where that vertex's text ends. Normals are
 * collected once per distinct value, and each vertex gets an index into that list. The writer
 * later copies each vertex's slice and numbers normals file-wide.
 */
#include "export/obj_lot.h"

#include <charconv>
#include <map>

void appendObjNumber(std::string& line, float value)
{
    char text[32];
    // to_chars without a precision gives the shortest text that reads back as the same float.
    const auto result = std::to_chars(text, text + sizeof text, value);
    line += ' ';
    line.append(text, result.ptr);
}

ObjLot makeObjLot(LotMesh mesh)
{
    ObjLot lot;
    std::map<std::array<float, 3>, uint32_t> normalIndex;
    for (const SymbolMesh& symbol : mesh.symbols)
        for (const MeshPrimitive& primitive : symbol.primitives)
            for (std::size_t v = 0; v < primitive.vertexCount(); ++v) {
                lot.vertexLines += 'v';
                for (int k = 0; k < 3; ++k)
                    appendObjNumber(lot.vertexLines, primitive.positions[v * 3 + k]);
                lot.vertexLines += "\nvt";
                appendObjNumber(lot.vertexLines, primitive.texCoords[v * 2]);
                appendObjNumber(lot.vertexLines, primitive.texCoords[v * 2 + 1]);
                lot.vertexLines += '\n';
                // Vertex k's lines span from vertexEnds[k-1], or 0 for the first vertex, up to
                // vertexEnds[k].
                lot.vertexEnds.push_back(lot.vertexLines.size());
                const std::array<float, 3> normal = {primitive.normals[v * 3], primitive.normals[v * 3 + 1],
                                                     primitive.normals[v * 3 + 2]};
                // The array key compares floats with <, so 0 and -0 count as one normal, which is
                // stored as first met.
                const auto [entry, added] = normalIndex.emplace(normal, static_cast<uint32_t>(lot.normals.size()));
                if (added)
                    lot.normals.push_back(normal);
                lot.vertexNormals.push_back(entry->second);
            }
    // The mesh is moved in only after the walk that reads it.
    lot.mesh = std::move(mesh);
    return lot;
}

// A lot's OBJ text made on any thread while earlier lots are written: the
// "v" and "vt" lines of its vertices, whose numbers are most of what the
// text costs, and its distinct normals. What depends on the lots before it
// (the numbers of vertices and normals in the face lines, the "vn" line of
// a normal no lot had before, the material names) the writer adds on its
// own thread, lot by lot in order.
#pragma once

#include "export/mesh.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ObjLot {
    LotMesh mesh;
    std::string vertexLines;                    // "v x y z\nvt s t\n" for each vertex, in the mesh's order
    std::vector<std::size_t> vertexEnds;        // where each vertex's lines end in vertexLines
    std::vector<uint32_t> vertexNormals;        // each vertex's normal in normals
    std::vector<std::array<float, 3>> normals;  // in order of first use; equal ones once
};

ObjLot makeObjLot(LotMesh mesh);

// " " and the shortest text that reads back as the same float, appended.
void appendObjNumber(std::string& line, float value);

// What a shape's outline (scene/component.h) makes: its triangles seen from
// above, the mass Extrude makes of it, its top and bottom faces, and the
// walls Comp makes of it. All in the shape's own frame, no GL; the meshes go
// through the mesh table as assets' meshes do, so drawing and export read
// them as any other mesh.
#pragma once

#include "scene/component.h"
#include "scene/component_mesh.h"

#include <cstdint>
#include <vector>

// Triangles covering the polygons seen from above, holes left open: three
// indices a triangle into the rings' points taken in order (each polygon's
// outer ring, then its holes), counter-clockwise seen from above. Ear
// clipping, with each hole joined to its outer ring first; the rings must be
// clean and turned as base/outline.h says.
std::vector<uint32_t> triangulateOutline(const std::vector<OutlinePolygon>& polygons);

// The outline extruded from y = 0 to y = 1 (the component's box stretches it
// to its height): a quad for every edge of every ring, facing away from the
// building (into a courtyard for a hole), then the top and the bottom.
ComponentMesh extrudedMesh(const ShapeOutline& outline);

// The top or bottom face of the outline in the frame of the flat box that
// Comp makes for that face of a box `depth` deep (its z across the box): the
// face's x is the outline's x, its y runs along the outline's z (top: from
// the front edge z = depth back; bottom: from z = 0), its normal is +z.
ComponentMesh capMesh(const ShapeOutline& outline, float depth, bool top);

// The two meshes above in the mesh table, made once for an outline and
// kept with it (the top's and bottom's for the depth of the box it was made
// with, which stays while a shape keeps its outline).
uint32_t extrudedMeshId(const ShapeOutline& outline);
uint32_t capMeshId(const ShapeOutline& outline, float depth, bool top);

// Consecutive edges of a ring that turn by less than this, and stay within it
// of the first edge of their run, are one wall.
constexpr double WALL_BEND_DEGREES = 5.0;

// Which faces of Comp a wall answers to: front is the longest wall; every
// other wall faces the way of the box's back (-z), right (+x) or left (-x)
// nearest to its outward normal, one facing the front's way going to the
// right or left by the side it faces.
struct OutlineWall {
    OutlinePoint from, to;  // along the ring's direction: the outside is on the right seen from above
    int face;               // FACE_FRONT, FACE_BACK, FACE_RIGHT or FACE_LEFT (grammar/model.h)
};

// The walls of every ring, in the order Scope.index numbers them: the front
// wall first and on counter-clockwise round its ring, then the other rings in
// order (each polygon's outer ring, then its holes), each from its own
// longest wall on.
std::vector<OutlineWall> outlineWalls(const ShapeOutline& outline);

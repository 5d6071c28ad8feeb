// The box of one component as the scene draws it: six quadrilaterals in the
// component's local frame, each with its normal and texture coordinates. Both
// ways of drawing and the exporters read their numbers from here, so GL and
// the exported files get the same floats. No GL here: the layout is GL's,
// the types plain floats.
#pragma once

#include "scene/component.h"

constexpr int BOX_FACES = 6;
constexpr int FACE_VERTICES = 4;
constexpr int BOX_VERTICES = BOX_FACES * FACE_VERTICES;
constexpr int SPAN_TEXTURE_REPEATS = 4;  // repeats across each extent of a building

// One corner of a face, laid out as GL's interleaved format GL_T2F_N3F_V3F.
struct BoxVertex {
    float texCoord[2];  // t = 0 at the image's bottom row
    float normal[3];    // the face's, the same at its four corners
    float position[3];
};

// Faces in drawing order: bottom, top, back (z = 0), front (z = size.z),
// left (x = 0), right (x = size.x); each counter-clockwise seen from outside.
// bounds are those of the component's building (min x, y, z, then max x, y, z)
// and scale the spanTexture coordinates.
void boxVertices(const BuildingComponent& component, const float bounds[6],
                 BoxVertex vertices[BOX_VERTICES]);

// Whether a face can cover any pixel: a face spanning an axis along which the
// box has size exactly 0 has its corners in two identical pairs, so it has no
// area whatever the view, and back-face culling discards it even as outlines.
// A roof's face can, unless its corners are all one point.
bool boxFaceHasArea(const BuildingComponent& component, int face);

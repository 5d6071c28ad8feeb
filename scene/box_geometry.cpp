#include "scene/box_geometry.h"

#include <cmath>

namespace {

// The two axes each face spans, in the order of boxVertices' faces.
const int FACE_AXES[BOX_FACES][2] = {{0, 2}, {0, 2}, {0, 1}, {0, 1}, {2, 1}, {2, 1}};

// The corners of a roof's faces in its box (w, h, d); a triangle repeats
// its last corner. Faces: the bottom, then the slopes and ends, then faces
// of no area. Each is counter-clockwise seen from outside.
struct RoofFace {
    float corner[FACE_VERTICES][3];
    int facing;  // the axis its texture is laid across from: 0 x, 2 z, 1 the bottom
};

int roofFaces(const BuildingComponent& c, RoofFace faces[BOX_FACES])
{
    const float w = c.size[0], h = c.size[1], d = c.size[2];
    int n = 0;
    struct P {
        float x, y, z;
    };
    auto add = [&](P p0, P p1, P p2, P p3, int facing) {
        RoofFace& f = faces[n++];
        const P corners[FACE_VERTICES] = {p0, p1, p2, p3};
        for (int k = 0; k < FACE_VERTICES; ++k) {
            f.corner[k][0] = corners[k].x;
            f.corner[k][1] = corners[k].y;
            f.corner[k][2] = corners[k].z;
        }
        f.facing = facing;
    };
    auto triangle = [&](P p0, P p1, P p2, int facing) { add(p0, p1, p2, p2, facing); };
    add({0, 0, 0}, {w, 0, 0}, {w, 0, d}, {0, 0, d}, 1);  // bottom, as the box's
    switch (c.shape) {
    case SHAPE_GABLE_ROOF:
        add({0, 0, d}, {w, 0, d}, {w, h, d / 2}, {0, h, d / 2}, 2);
        add({w, 0, 0}, {0, 0, 0}, {0, h, d / 2}, {w, h, d / 2}, 2);
        triangle({0, 0, 0}, {0, 0, d}, {0, h, d / 2}, 0);
        triangle({w, 0, d}, {w, 0, 0}, {w, h, d / 2}, 0);
        break;
    case SHAPE_HIP_ROOF:
        if (w >= d) {  // ridge along x, d / 2 in from either end
            const float r = d / 2;
            add({0, 0, d}, {w, 0, d}, {w - r, h, r}, {r, h, r}, 2);
            add({w, 0, 0}, {0, 0, 0}, {r, h, r}, {w - r, h, r}, 2);
            triangle({0, 0, 0}, {0, 0, d}, {r, h, r}, 0);
            triangle({w, 0, d}, {w, 0, 0}, {w - r, h, r}, 0);
        } else {  // ridge along z
            const float r = w / 2;
            triangle({0, 0, d}, {w, 0, d}, {r, h, d - r}, 2);
            triangle({w, 0, 0}, {0, 0, 0}, {r, h, r}, 2);
            add({0, 0, 0}, {0, 0, d}, {r, h, d - r}, {r, h, r}, 0);
            add({w, 0, d}, {w, 0, 0}, {r, h, r}, {r, h, d - r}, 0);
        }
        break;
    case SHAPE_SHED_ROOF:  // high along z = 0
        add({0, 0, d}, {w, 0, d}, {w, h, 0}, {0, h, 0}, 2);
        add({w, 0, 0}, {0, 0, 0}, {0, h, 0}, {w, h, 0}, 2);
        triangle({0, 0, 0}, {0, 0, d}, {0, h, 0}, 0);
        triangle({w, 0, d}, {w, 0, 0}, {w, h, 0}, 0);
        break;
    default:  // pyramid
        triangle({0, 0, d}, {w, 0, d}, {w / 2, h, d / 2}, 2);
        triangle({w, 0, 0}, {0, 0, 0}, {w / 2, h, d / 2}, 2);
        triangle({0, 0, 0}, {0, 0, d}, {w / 2, h, d / 2}, 0);
        triangle({w, 0, d}, {w, 0, 0}, {w / 2, h, d / 2}, 0);
        break;
    }
    const int used = n;  // the rest have no area
    while (n < BOX_FACES)
        add({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1);
    return used;
}

// Twice the area of a face of four corners, as a vector.
void areaVector(const float corner[FACE_VERTICES][3], double out[3])
{
    const double a[3] = {corner[2][0] - corner[0][0], corner[2][1] - corner[0][1], corner[2][2] - corner[0][2]};
    const double b[3] = {corner[3][0] - corner[1][0], corner[3][1] - corner[1][1], corner[3][2] - corner[1][2]};
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A roof's faces with their normals and texture coordinates, laid out as
// the box's: the texture runs across each face from the box's near to far
// side along the axes it faces.
void roofVertices(const BuildingComponent& c, const float t0[3], const float t1[3], BoxVertex v[BOX_VERTICES])
{
    RoofFace faces[BOX_FACES];
    roofFaces(c, faces);
    for (int f = 0; f < BOX_FACES; ++f) {
        double n[3];
        areaVector(faces[f].corner, n);
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const int across = faces[f].facing == 0 ? 2 : 0;  // the texture's s
        const int up = faces[f].facing == 1 ? 2 : 1;      // and its t
        for (int k = 0; k < FACE_VERTICES; ++k) {
            BoxVertex& out = v[f * FACE_VERTICES + k];
            const float* p = faces[f].corner[k];
            for (int axis = 0; axis < 3; ++axis) {
                out.position[axis] = p[axis];
                out.normal[axis] = length > 0 ? static_cast<float>(n[axis] / length) : 0.0f;
            }
            auto along = [&](int axis) {
                const float extent = c.size[axis];
                const float share = extent != 0 ? p[axis] / extent : 0.0f;
                return t0[axis] + (t1[axis] - t0[axis]) * share;
            };
            out.texCoord[0] = along(across);
            out.texCoord[1] = along(up);
        }
    }
}

}  // namespace

void boxVertices(const BuildingComponent& c, const float bounds[6], BoxVertex v[BOX_VERTICES])
{
    const float sx = c.size[0], sy = c.size[1], sz = c.size[2];

    // Texture coordinates of the box's near and far side per axis: the whole
    // image once per face, or a share of SPAN_TEXTURE_REPEATS across the
    // building so that the texture runs on over neighbouring components.
    float t0[3] = {0, 0, 0}, t1[3] = {1, 1, 1};
    if (c.spanTexture) {
        for (int k = 0; k < 3; ++k) {
            // A building flat along an axis has nothing to spread over, and
            // one beyond the float range no measure; 0 keeps the coordinates
            // finite for the outlines of its flat faces.
            const float extent = bounds[k + 3] - bounds[k];
            if (!(extent > 0) || !std::isfinite(extent)) {
                t0[k] = t1[k] = 0;
                continue;
            }
            t0[k] = SPAN_TEXTURE_REPEATS * (c.position[k] - bounds[k]) / extent;
            t1[k] = SPAN_TEXTURE_REPEATS * (c.position[k] + c.size[k] - bounds[k]) / extent;
        }
    }
    if (c.shape != SHAPE_BOX) {
        roofVertices(c, t0, t1, v);
        return;
    }
    const float tx0 = t0[0], ty0 = t0[1], tz0 = t0[2];
    const float tx1 = t1[0], ty1 = t1[1], tz1 = t1[2];

    const BoxVertex box[BOX_VERTICES] = {
        // bottom
        {{tx0, tz0}, {0, -1, 0}, {0, 0, 0}},
        {{tx1, tz0}, {0, -1, 0}, {sx, 0, 0}},
        {{tx1, tz1}, {0, -1, 0}, {sx, 0, sz}},
        {{tx0, tz1}, {0, -1, 0}, {0, 0, sz}},
        // top
        {{tx0, tz1}, {0, 1, 0}, {0, sy, sz}},
        {{tx1, tz1}, {0, 1, 0}, {sx, sy, sz}},
        {{tx1, tz0}, {0, 1, 0}, {sx, sy, 0}},
        {{tx0, tz0}, {0, 1, 0}, {0, sy, 0}},
        // back, z = 0
        {{tx0, ty1}, {0, 0, -1}, {0, sy, 0}},
        {{tx1, ty1}, {0, 0, -1}, {sx, sy, 0}},
        {{tx1, ty0}, {0, 0, -1}, {sx, 0, 0}},
        {{tx0, ty0}, {0, 0, -1}, {0, 0, 0}},
        // front, z = s.z
        {{tx0, ty0}, {0, 0, 1}, {0, 0, sz}},
        {{tx1, ty0}, {0, 0, 1}, {sx, 0, sz}},
        {{tx1, ty1}, {0, 0, 1}, {sx, sy, sz}},
        {{tx0, ty1}, {0, 0, 1}, {0, sy, sz}},
        // left, x = 0
        {{tz1, ty0}, {-1, 0, 0}, {0, 0, sz}},
        {{tz1, ty1}, {-1, 0, 0}, {0, sy, sz}},
        {{tz0, ty1}, {-1, 0, 0}, {0, sy, 0}},
        {{tz0, ty0}, {-1, 0, 0}, {0, 0, 0}},
        // right, x = s.x
        {{tz0, ty0}, {1, 0, 0}, {sx, 0, 0}},
        {{tz0, ty1}, {1, 0, 0}, {sx, sy, 0}},
        {{tz1, ty1}, {1, 0, 0}, {sx, sy, sz}},
        {{tz1, ty0}, {1, 0, 0}, {sx, 0, sz}},
    };
    for (int i = 0; i < BOX_VERTICES; ++i)
        v[i] = box[i];
}

bool boxFaceHasArea(const BuildingComponent& c, int face)
{
    // A roof's face can show as long as three of its corners differ: one
    // whose corners lie on a line (the gable of a flat roof) still draws
    // its outline, which a box's face with corners in identical pairs never
    // does. Only the faces after a roof's own, all one point, show nothing.
    if (c.shape != SHAPE_BOX) {
        RoofFace faces[BOX_FACES];
        roofFaces(c, faces);
        const float(*corner)[3] = faces[face].corner;
        auto same = [&](int a, int b) {
            return corner[a][0] == corner[b][0] && corner[a][1] == corner[b][1] && corner[a][2] == corner[b][2];
        };
        int distinct = 0;
        for (int k = 0; k < FACE_VERTICES; ++k) {
            bool seen = false;
            for (int j = 0; j < k; ++j)
                seen = seen || same(j, k);
            distinct += !seen;
        }
        return distinct >= 3;
    }
    return c.size[FACE_AXES[face][0]] != 0 && c.size[FACE_AXES[face][1]] != 0;
}

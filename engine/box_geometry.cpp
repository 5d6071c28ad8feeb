#include "engine/box_geometry.h"

#include <cmath>

namespace {

// The two axes each face spans, in the order of boxVertices' faces.
const int FACE_AXES[BOX_FACES][2] = {{0, 2}, {0, 2}, {0, 1}, {0, 1}, {2, 1}, {2, 1}};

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
    return c.size[FACE_AXES[face][0]] != 0 && c.size[FACE_AXES[face][1]] != 0;
}

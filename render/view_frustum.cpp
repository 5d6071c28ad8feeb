#include "render/view_frustum.h"

#include <GL/glew.h>

#include <cmath>

namespace {

// GL transforms in single precision, about 1e-7 of the magnitude of the terms
// summed; the planes and boxes here are exact to double. Deciding with a
// thousand times that much room keeps every box GL could still draw.
constexpr double ROUNDING_ROOM = 1e-4;
// Room in depth for the near and far planes, which have no pixel margin.
constexpr double DEPTH_ROOM = 1e-3;

bool finite(const double* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

}  // namespace

ViewFrustum ViewFrustum::current(double marginPixels)
{
    ViewFrustum frustum;
    double projection[16], modelView[16];
    GLint* viewport = frustum.viewport;
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return frustum;

    // Rows of projection * model-view (GL stores columns first).
    double (&row)[4][4] = frustum.rows;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + r] * modelView[c * 4 + k];
            row[r][c] = sum;
        }

    // Clip coordinates (x, y, z, w) show when |x| <= w, |y| <= w and |z| <= w;
    // the margin widens the first two by its share of half the viewport.
    const double wideX = 1 + 2 * marginPixels / viewport[2];
    const double wideY = 1 + 2 * marginPixels / viewport[3];
    const double deep = 1 + DEPTH_ROOM;
    const double scale[6][2] = {  // plane = w * first + sign * row
        {wideX, 1}, {wideX, -1}, {wideY, 1}, {wideY, -1}, {deep, 1}, {deep, -1}};
    const int axis[6] = {0, 0, 1, 1, 2, 2};
    for (int p = 0; p < 6; ++p)
        for (int c = 0; c < 4; ++c)
            frustum.planes[p][c] = scale[p][0] * row[3][c] + scale[p][1] * row[axis[p]][c];
    frustum.usable = finite(&frustum.planes[0][0], 24) && finite(&row[0][0], 16);
    return frustum;
}

bool ViewFrustum::toWindow(const float point[3], double window[3]) const
{
    double clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = rows[r][0] * point[0] + rows[r][1] * point[1] + rows[r][2] * point[2] + rows[r][3];
    // In front of the near plane (z >= -w) by a share of w, so that w is
    // safely positive and GL's near clipping leaves the point alone.
    if (!usable || !(clip[3] > 0) || !(clip[2] + clip[3] > DEPTH_ROOM * clip[3]))
        return false;
    window[0] = viewport[0] + (clip[0] / clip[3] + 1) * 0.5 * viewport[2];
    window[1] = viewport[1] + (clip[1] / clip[3] + 1) * 0.5 * viewport[3];
    window[2] = (clip[2] / clip[3] + 1) * 0.5;
    return std::isfinite(window[0]) && std::isfinite(window[1]) && std::isfinite(window[2]);
}

ViewFrustum::Side ViewFrustum::classify(const Bounds box) const
{
    if (!usable)
        return PARTLY;
    for (int k = 0; k < 6; ++k)
        if (!std::isfinite(box[k]))
            return PARTLY;
    bool inside = true;
    for (const double* plane : planes) {
        // The corners farthest in and farthest out along the plane's normal.
        double farIn = plane[3], farOut = plane[3], room = std::fabs(plane[3]);
        for (int k = 0; k < 3; ++k) {
            const double low = plane[k] * box[k], high = plane[k] * box[k + 3];
            farIn += std::fmax(low, high);
            farOut += std::fmin(low, high);
            room += std::fmax(std::fabs(low), std::fabs(high));
        }
        room *= ROUNDING_ROOM;
        if (farIn < -room)
            return OUTSIDE;
        if (farOut < room)
            inside = false;
    }
    return inside ? INSIDE : PARTLY;
}

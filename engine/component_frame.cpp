/*
 * Builds a component's rotation once from its three angles in degrees and applies it to points and
 * directions in double. The matrix is Rz times Ry times Rx, so x turns first, then y, then z.
 * Points are shifted by the position before the turn, so a component turns about the world origin
 * rather than its own corner; turn() applies the rotation alone to directions. Whole quarter turns
 * use exact sines.
 */
#include "engine/component_frame.h"

#include <cmath>

namespace {

// sin and cos of an angle in degrees; exact at whole multiples of 90, where
// the library's values leave crumbs like 6e-17 in the coordinates.
void sinCos(float degrees, double& s, double& c)
{
    // fmod keeps the sign, so -90 stays -90 and q needs wrapping: quarters -1 gives q = (-1 % 4 +
    // 4) % 4 = 3, sin -1, cos 0.
    const double turned = std::fmod(static_cast<double>(degrees), 360.0);
    const double quarters = turned / 90.0;
    if (quarters == std::floor(quarters)) {
        static const double SIN[4] = {0, 1, 0, -1};
        const int q = (static_cast<int>(quarters) % 4 + 4) % 4;
        s = SIN[q];
        // cos of an angle is the sin a quarter turn on, hence the next entry.
        c = SIN[(q + 1) % 4];
        return;
    }
    const double radians = turned * (M_PI / 180.0);
    s = std::sin(radians);
    c = std::cos(radians);
}

void multiply(const double a[3][3], const double b[3][3], double out[3][3])
{
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            out[r][k] = a[r][0] * b[0][k] + a[r][1] * b[1][k] + a[r][2] * b[2][k];
}

}  // namespace

ComponentFrame::ComponentFrame(const BuildingComponent& c)
{
    double sx, cx, sy, cy, sz, cz;
    sinCos(c.rotation[0], sx, cx);
    sinCos(c.rotation[1], sy, cy);
    sinCos(c.rotation[2], sz, cz);
    const double rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const double ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    const double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    double zy[3][3];
    multiply(rz, ry, zy);
    multiply(zy, rx, matrix);
    for (int k = 0; k < 3; ++k)
        origin[k] = c.position[k];
}

void ComponentFrame::toWorld(const double local[3], double world[3]) const
{
    const double p[3] = {origin[0] + local[0], origin[1] + local[1], origin[2] + local[2]};
    for (int r = 0; r < 3; ++r)
        world[r] = matrix[r][0] * p[0] + matrix[r][1] * p[1] + matrix[r][2] * p[2];
}

void ComponentFrame::toWorld(const float local[3], float world[3]) const
{
    const double p[3] = {local[0], local[1], local[2]};
    double placed[3];
    toWorld(p, placed);
    // Rounded to float once, after the whole transform in double.
    for (int r = 0; r < 3; ++r)
        world[r] = static_cast<float>(placed[r]);
}

void ComponentFrame::turn(const float d[3], float world[3]) const
{
    for (int r = 0; r < 3; ++r)
        world[r] = static_cast<float>(matrix[r][0] * d[0] + matrix[r][1] * d[1] + matrix[r][2] * d[2]);
}

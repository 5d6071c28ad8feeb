#include "scene/component_frame.h"

#include <cmath>

namespace {

// sin and cos of an angle in degrees; exact at whole multiples of 90, where
// the library's values leave crumbs like 6e-17 in the coordinates.
void sinCos(float degrees, double& s, double& c)
{
    const double turned = std::fmod(static_cast<double>(degrees), 360.0);
    const double quarters = turned / 90.0;
    if (quarters == std::floor(quarters)) {
        static const double SIN[4] = {0, 1, 0, -1};
        const int q = (static_cast<int>(quarters) % 4 + 4) % 4;
        s = SIN[q];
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

// The turn by `degrees` about one axis.
void axisTurn(int axis, float degrees, double out[3][3])
{
    double s, c;
    sinCos(degrees, s, c);
    const double turns[3][3][3] = {{{1, 0, 0}, {0, c, -s}, {0, s, c}},
                                   {{c, 0, s}, {0, 1, 0}, {-s, 0, c}},
                                   {{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            out[r][k] = turns[axis][r][k];
}

// Rz * Ry * Rx of the angles.
void rotationMatrix(const float rotation[3], double out[3][3])
{
    double rx[3][3], ry[3][3], rz[3][3], zy[3][3];
    axisTurn(0, rotation[0], rx);
    axisTurn(1, rotation[1], ry);
    axisTurn(2, rotation[2], rz);
    multiply(rz, ry, zy);
    multiply(zy, rx, out);
}

// An angle in degrees in (-180, 180]: -180 give or take rounding is 180, so
// that both paths write one angle where a value crosses the cut.
double settledAngle(double radians)
{
    const double degrees = radians * (180.0 / M_PI);
    return degrees < -180.0 + 1e-3 ? degrees + 360.0 : degrees;
}

}  // namespace

ComponentFrame::ComponentFrame(const BuildingComponent& c)
{
    rotationMatrix(c.rotation, matrix);
    for (int k = 0; k < 3; ++k)
        origin[k] = c.position[k];
}

void turnedRotation(const float rotation[3], int axis, float turn, float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = rotation[k];
    bool adds = true;
    for (int k = 0; k < axis; ++k)
        adds = adds && rotation[k] == 0.0f;
    if (adds || turn == 0.0f) {
        out[axis] += turn;
        return;
    }
    double frame[3][3], quarter[3][3], m[3][3];
    rotationMatrix(rotation, frame);
    axisTurn(axis, turn, quarter);
    multiply(frame, quarter, m);
    // Rz Ry Rx = [[cz cy, ., .], [sz cy, ., .], [-sy, cy sx, cy cx]]; at
    // gimbal lock (cy = 0) only x - z or x + z is fixed: x is 0 there, and
    // z what the second column leaves.
    const double cy = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0]);
    const bool locked = cy < 1e-5;
    out[0] = static_cast<float>(locked ? 0.0 : settledAngle(std::atan2(m[2][1], m[2][2])));
    out[1] = static_cast<float>(settledAngle(std::atan2(-m[2][0], cy)));
    out[2] = static_cast<float>(locked ? settledAngle(std::atan2(-m[0][1], m[1][1]))
                                       : settledAngle(std::atan2(m[1][0], m[0][0])));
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
    for (int r = 0; r < 3; ++r)
        world[r] = static_cast<float>(placed[r]);
}

void ComponentFrame::unturn(const double world[3], double turned[3]) const
{
    for (int k = 0; k < 3; ++k)
        turned[k] = matrix[0][k] * world[0] + matrix[1][k] * world[1] + matrix[2][k] * world[2];
}

void ComponentFrame::turn(const float d[3], float world[3]) const
{
    for (int r = 0; r < 3; ++r)
        world[r] = static_cast<float>(matrix[r][0] * d[0] + matrix[r][1] * d[1] + matrix[r][2] * d[2]);
}

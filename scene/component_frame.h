// Where a component's box lies in the world: a point p of its frame goes to
// Rz * Ry * Rx * (position + p), angles in degrees (scene/component.h). The
// one transform that the export, the renderer's culling boxes and the
// gallery's picking use, in double, so that they agree on every corner.
#pragma once

#include "scene/component.h"

struct ComponentFrame {
    double matrix[3][3];  // Rz * Ry * Rx; whole multiples of 90 degrees turn exactly
    double origin[3];     // the component's position

    explicit ComponentFrame(const BuildingComponent& component);
    void toWorld(const double local[3], double world[3]) const;
    void toWorld(const float local[3], float world[3]) const;   // the double result, rounded
    void turn(const float direction[3], float world[3]) const;  // rotation alone
    // The point of the frame's turned axes, origin not taken off, that the
    // world point is: transpose(matrix) * world.
    void unturn(const double world[3], double turned[3]) const;
};

// The angles of a frame turned by `rotation` and then, within it, by `turn`
// degrees about its own axis `axis` (0 x, 1 y, 2 z): the angles a with
// Rz(a.z) Ry(a.y) Rx(a.x) = Rz Ry Rx(rotation) * R_axis(turn). Where the
// turn adds to one angle exactly (about x always, about y when there is no x
// angle, about z when there is neither x nor y) it is added; elsewhere the
// product is taken apart again into x and z in (-180, 180] and y in
// [-90, 90], x being 0 at gimbal lock (y at +-90). The card's derivation
// (shaders/geombasis.txt) composes alike.
void turnedRotation(const float rotation[3], int axis, float turn, float out[3]);

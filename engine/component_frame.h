// Where a component's box lies in the world: a point p of its frame goes to
// Rz * Ry * Rx * (position + p), angles in degrees (engine/component.h). The
// one transform that the export, the renderer's culling boxes and the
// gallery's picking use, in double, so that they agree on every corner.
#pragma once

#include "engine/component.h"

struct ComponentFrame {
    double matrix[3][3];  // Rz * Ry * Rx; whole multiples of 90 degrees turn exactly
    double origin[3];     // the component's position

    explicit ComponentFrame(const BuildingComponent& component);
    void toWorld(const double local[3], double world[3]) const;
    void toWorld(const float local[3], float world[3]) const;   // the double result, rounded
    void turn(const float direction[3], float world[3]) const;  // rotation alone
};

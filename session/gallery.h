// The gallery: a few buildings side by side (3 by 3 unless the command line
// says otherwise), each made as a lot of a city is, so that the user can
// like some with a click and label them all at once.
//
// With the same seed as the first command, a gallery of W by H is the city
// of `generate --grid WxH`: the same lots with the same components.
#pragma once

#include "scene/component.h"

#include <array>
#include <vector>

// A box in the world: min x, y, z, then max x, y, z.
using WorldBox = std::array<float, 6>;

struct Gallery {
    int width = 3;             // buildings along x (lot index i)
    int height = 3;            // along z (lot index j)
    bool shown = false;        // buildings holds the gallery; cleared by every other generation
    std::vector<char> liked;   // per building in buildings' order; valid when shown
    std::vector<WorldBox> boxes;  // per building: where it stands in the world; valid when shown
};

extern Gallery gallery;

// A click on building index of the gallery: liked becomes not liked and back;
// prints the one line that says which. False (and nothing printed) when no
// gallery is shown or index is not one of its buildings.
bool toggleLiked(long index);

// The box in the world around the building's finite components, each turned
// by its rotation (a Building's bounds are in its components' own frames).
WorldBox worldBox(const Building& building);

// The box that the ray from origin along direction meets first, or -1 for none.
long pickBuilding(const std::vector<WorldBox>& boxes, const double origin[3], const double direction[3]);

// What a frame draws and how, handed to the renderer by whoever keeps it
// (the window's session: session/frame.h).
#pragma once

#include "scene/component.h"

#include <array>
#include <vector>

// The render toggles a frame draws with; the defaults are the window's at start-up.
struct RenderSettings {
    bool textures = true;  // texture the components
    bool lights = true;    // light the scene
    bool lines = true;     // red outlines over every component
    bool glow = false;     // draw through the glow target
};

// Where the scene is seen from: turned rotX degrees about x, then rotY about
// y, scaled by zoom + 1, then framed: tilted by tilt degrees about x, scaled
// by scale and moved so that centre is at the origin.
struct ViewPose {
    float rotX = 0, rotY = 0, zoom = 0;
    float centre[3] = {0, 0, 0};
    float scale = 1, tilt = 0;
};

// Everything one frame draws.
struct FrameContent {
    const std::vector<Building>& buildings;
    RenderSettings settings;
    ViewPose view;
    std::vector<std::array<float, 6>> likedBoxes;  // world boxes of liked gallery buildings to mark
};

// Drawing the generated buildings with the fixed-function pipeline: the
// one-time GL state, the frame's steps, the camera and light, and every
// component as a textured box with optional red outlines.
#pragma once

#include "engine/box_geometry.h"
#include "engine/component.h"

#include <array>
#include <vector>

// Size last given to setViewport; the perspective takes its aspect from it.
extern int viewportWidth, viewportHeight;

constexpr int GLOW_TARGET_WIDTH = 800;   // offscreen target of the glow mode
constexpr int GLOW_TARGET_HEIGHT = 600;

// How the buildings reach GL; both give the same picture, pixel for pixel.
// Immediate sends every vertex of every component each frame and is the
// reference. Buffered keeps the vertices in a GL buffer while the buildings
// stay the same, leaves out what cannot change a pixel, and groups the rest
// to spare state changes (render/scene_buffers.h).
enum class DrawPath { Buffered, Immediate };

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

void initGraphics();  // one-time GL state; needs the canvas's context current
void setupLight();    // light 0 at the eye; call right after the camera
void setViewport(int width, int height);

// Frame steps between making the context current and swapping buffers:
// fixed-function pipeline, window framebuffer, glow pass when settings.glow.
void renderFrame(const FrameContent& frame, DrawPath path = DrawPath::Buffered);

// The camera's perspective for the viewport as it is; leaves the modelview
// matrix current.
void setProjection();
void drawScene(const FrameContent& frame, DrawPath path = DrawPath::Buffered);  // clear, camera, light, navigation, flags, buildings
// Every building of the list, in order.
void drawBuildings(const std::vector<Building>& buildings, const RenderSettings& settings,
                   DrawPath path = DrawPath::Buffered);
// The model-view matrix of the frame: camera, light, navigation and the
// view's frame. Picking a building under the pointer uses it as the frame does.
void setCamera(const ViewPose& view);
// A green plate under each of the boxes (liked buildings of a gallery); never exported.
void drawLikedMarks(const std::vector<std::array<float, 6>>& boxes);
// One list drawn as one building, under whatever matrices are in force
// (the progressive derivation draws between its own clear and swap).
void drawComponentList(const std::vector<BuildingComponent>& components, const RenderSettings& settings);
// The six faces of one component in its local frame; bounds are those of its
// building (min x, y, z, then max x, y, z) and scale spanTexture coordinates.
void drawComponentBox(const BuildingComponent& component, const float bounds[6]);

// Orthographic box x, y in [-1, 1], depth [-1, 1000]; identity model-view.
void setOrthoProjection();

// Drawing the generated buildings with the fixed-function pipeline: the
// one-time GL state, the frame's steps, the camera and light, and every
// component as a textured box with optional red outlines.
#pragma once

#include "engine/component.h"
#include "engine/box_geometry.h"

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

void initGraphics();  // one-time GL state; needs the canvas's context current
void setupLight();    // light 0 at the eye; call right after the camera
void setViewport(int width, int height);

// Frame steps between making the context current and swapping buffers:
// fixed-function pipeline, window framebuffer, glow pass when glowOn.
void renderFrame(DrawPath path = DrawPath::Buffered);

// The camera's perspective for the viewport as it is; leaves the modelview
// matrix current.
void setProjection();
void drawScene(DrawPath path = DrawPath::Buffered);  // clear, camera, light, navigation, flags, buildings
void drawBuildings(DrawPath path = DrawPath::Buffered);  // every building of the global list, in order
// The model-view matrix of the frame: camera, light, navigation and the
// view's frame (session/view_state.h). Picking a building under the pointer
// uses it as the frame does.
void setCamera();
void drawLikedMarks();  // the liked buildings of a gallery; never exported
// One list drawn as one building, under whatever matrices are in force
// (the progressive derivation draws between its own clear and swap).
void drawComponentList(const std::vector<BuildingComponent>& components);
// The six faces of one component in its local frame; bounds are those of its
// building (min x, y, z, then max x, y, z) and scale spanTexture coordinates.
void drawComponentBox(const BuildingComponent& component, const float bounds[6]);

// Orthographic box x, y in [-1, 1], depth [-1, 1000]; identity model-view.
void setOrthoProjection();

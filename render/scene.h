// Drawing the generated buildings with the fixed-function pipeline: the
// one-time GL state, the frame's steps, the camera and light, and every
// component as a textured box with optional red outlines.
#pragma once

#include "scene/box_geometry.h"
#include "scene/component.h"
#include "render/frame_content.h"
#include "render/viewport.h"

#include <array>
#include <vector>

// How the buildings reach GL; both give the same picture, pixel for pixel.
// Immediate sends every vertex of every component each frame and is the
// reference. Buffered keeps the vertices in a GL buffer while the buildings
// stay the same, leaves out what cannot change a pixel, and groups the rest
// to spare state changes (render/scene_buffers.h).
enum class DrawPath { Buffered, Immediate };

// One-time GL state; needs the canvas's context current with its entry
// points loaded (gl/entry_points.h).
void initGraphics();
void setupLight();    // light 0 at the eye; call right after the camera

// Frame steps between making the context current and swapping buffers:
// fixed-function pipeline, window framebuffer, glow pass when settings.glow.
void renderFrame(const FrameContent& frame, DrawPath path = DrawPath::Buffered);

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


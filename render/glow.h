// The glow mode: the scene is drawn into an offscreen target, its bright
// parts are cut out and blurred at a reduced size, and the composite shows
// the scene with that blur added over it.
#pragma once

constexpr int GLOW_TARGET_WIDTH = 800;   // offscreen target of the glow mode
constexpr int GLOW_TARGET_HEIGHT = 600;

// Binds the offscreen target of GLOW_TARGET_WIDTH by GLOW_TARGET_HEIGHT
// pixels with depth, building it and the glow's programs on first use.
void bindGlowTarget();

// The glow's final pass onto the window framebuffer at the current viewport,
// which shows the target undistorted at the scale of a frame without glow.
// Leaves the fixed-function pipeline and the window framebuffer bound, and
// the matrices, lighting, texturing and polygon mode as the scene left them.
void drawGlowComposite();

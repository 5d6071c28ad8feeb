// The buildings drawn from a GL vertex buffer: their boxes' vertices are
// uploaded once when the buildings change, and each frame sends only what the
// immediate path sends around them (matrix, texture, state of the two passes),
// for the components that can show in the view.
//
// The picture is the immediate path's, pixel for pixel: the same floats reach
// GL, every draw meets the same state, and draws that could leave fragments of
// equal depth on a pixel come in the same order (render/draw_plan.h). Left out are only draws that cannot
// change a pixel: faces without area (back-face culling discards them),
// components wholly outside the view, and components that drawn fills
// certainly hide, with room for the outline's width and for rounding.
#pragma once

#include "render/frame_content.h"

#include <cstddef>
#include <vector>

// Draws the buildings as the immediate path does. Returns false,
// having drawn nothing, when it cannot: back faces are not culled as
// initGraphics sets it, or the buffer could not be made (out of memory).
// The buffer belongs to the context current at the first call.
bool drawBuildingsBuffered(const std::vector<Building>& buildings, const RenderSettings& settings);

struct SceneBufferStats {
    unsigned long builds = 0;     // times the buffer was filled since start-up
    size_t components = 0;        // components it holds
    size_t bufferBytes = 0;       // its size on the GL side
    size_t drawnComponents = 0;   // components the last frame drew
    size_t hiddenComponents = 0;  // left out by it as hidden behind drawn ones
    size_t batches = 0;           // fill and outline batches it drew them in
};
SceneBufferStats sceneBufferStats();

// The components the last frame left out as hidden, ascending, by their
// index among the buildings' finite components taken in order.
std::vector<size_t> hiddenInLastFrame();

// How many threads look for hidden components, each in a band of rows: by
// default the machine's hardware threads, 1 to 4. Tests set each count, so
// that band boundaries are met on any machine; 0 goes back to the default.
void setHiddenSearchThreads(int threads);

#include "app/frame_state.h"

#include "engine/digest.h"
#include "engine/engine_state.h"
#include "session/gallery.h"
#include "session/view_state.h"
#include "render/scene.h"

bool FrameState::operator==(const FrameState& other) const
{
    return buildings == other.buildings && viewRotX == other.viewRotX && viewRotY == other.viewRotY &&
           viewZoom == other.viewZoom && frameCentre[0] == other.frameCentre[0] &&
           frameCentre[1] == other.frameCentre[1] && frameCentre[2] == other.frameCentre[2] &&
           frameScale == other.frameScale && frameTilt == other.frameTilt && likedMarks == other.likedMarks && texturesOn == other.texturesOn && lightsOn == other.lightsOn &&
           linesOn == other.linesOn && glowOn == other.glowOn && viewportWidth == other.viewportWidth &&
           viewportHeight == other.viewportHeight;
}

FrameState currentFrameState()
{
    FrameState state;
    state.buildings = buildingsDigest(buildings);
    state.viewRotX = viewRotX;
    state.viewRotY = viewRotY;
    state.viewZoom = viewZoom;
    for (int k = 0; k < 3; ++k)
        state.frameCentre[k] = frameCentre[k];
    state.frameScale = frameScale;
    state.frameTilt = frameTilt;
    // A hash of the marks, with whether a gallery is shown at all.
    std::uint64_t marks = gallery.shown ? 1469598103934665603ull : 0;
    for (char liked : gallery.liked)
        marks = (marks ^ static_cast<unsigned char>(liked + 1)) * 1099511628211ull;
    state.likedMarks = marks;
    state.texturesOn = texturesOn;
    state.lightsOn = lightsOn;
    state.linesOn = linesOn;
    state.glowOn = glowOn;
    state.viewportWidth = viewportWidth;
    state.viewportHeight = viewportHeight;
    return state;
}

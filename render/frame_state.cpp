/*
 * Snapshots what a frame is drawn from: a digest of the buildings, the view's rotation and zoom,
 * the four render toggles and the viewport size, read from the engine's current values, so that
 * two snapshots compare equal exactly when all of these match.
 */
#include "render/frame_state.h"

#include "engine/buildings_digest.h"
#include "engine/view_state.h"
#include "render/scene.h"

// Compares the same ten fields that currentFrameState fills, so a field added to one must be added
// to the other.
bool FrameState::operator==(const FrameState& other) const
{
    return buildings == other.buildings && viewRotX == other.viewRotX && viewRotY == other.viewRotY &&
           viewZoom == other.viewZoom && texturesOn == other.texturesOn && lightsOn == other.lightsOn &&
           linesOn == other.linesOn && glowOn == other.glowOn && viewportWidth == other.viewportWidth &&
           viewportHeight == other.viewportHeight;
}

FrameState currentFrameState()
{
    FrameState state;
    state.buildings = digestBuildings();
    state.viewRotX = viewRotX;
    state.viewRotY = viewRotY;
    state.viewZoom = viewZoom;
    state.texturesOn = texturesOn;
    state.lightsOn = lightsOn;
    state.linesOn = linesOn;
    state.glowOn = glowOn;
    state.viewportWidth = viewportWidth;
    state.viewportHeight = viewportHeight;
    return state;
}

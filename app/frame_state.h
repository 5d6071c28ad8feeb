// Everything a frame's picture is made of: the buildings, the view, the
// render toggles and the viewport. Two frames of equal states draw the same
// picture, so a window whose canvas still shows one may leave the next out.
#pragma once

#include <cstdint>

struct FrameState {
    std::uint64_t buildings = 0;  // buildingsDigest(buildings)
    float viewRotX = 0, viewRotY = 0, viewZoom = 0;
    float frameCentre[3] = {0, 0, 0}, frameScale = 1, frameTilt = 0;
    std::uint64_t likedMarks = 0;  // which gallery buildings are liked
    bool texturesOn = false, lightsOn = false, linesOn = false, glowOn = false;
    int viewportWidth = 0, viewportHeight = 0;

    // A view value that is not a number equals nothing, so it is drawn again.
    bool operator==(const FrameState& other) const;
    bool operator!=(const FrameState& other) const { return !(*this == other); }
};

// The state as the next renderFrame() would draw it: a pass over every
// component, no GL call.
FrameState currentFrameState();

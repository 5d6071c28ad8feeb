// Everything a frame's picture is made of: the buildings, the view, the
// render toggles and the viewport. Two frames of equal states draw the same
// picture, so a window whose canvas still shows one may leave the next out.
#pragma once

#include "render/frame_content.h"

#include <cstdint>

struct FrameState {
    std::uint64_t buildings = 0;  // buildingsDigest(buildings)
    ViewPose view;                 // as the frame is given it (session/frame.h)
    std::uint64_t likedMarks = 0;  // which gallery buildings are liked
    RenderSettings settings;
    int viewportWidth = 0, viewportHeight = 0;

    // A view value that is not a number equals nothing, so it is drawn again.
    bool operator==(const FrameState& other) const;
    bool operator!=(const FrameState& other) const { return !(*this == other); }
};

// The state as the next renderFrame() would draw it: a pass over every
// component, no GL call.
FrameState currentFrameState();

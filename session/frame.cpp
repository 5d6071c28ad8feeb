/*
 * Gathers the session's globals into what the renderer takes: the render toggles, the view pose,
 * and a frame pairing the current buildings with both.
 */
#include "session/frame.h"

#include "engine/engine_state.h"
#include "session/gallery.h"
#include "session/view_state.h"

RenderSettings sessionRenderSettings()
{
    return RenderSettings{texturesOn, lightsOn, linesOn, glowOn};
}

ViewPose sessionView()
{
    ViewPose view;
    view.rotX = viewRotX;
    view.rotY = viewRotY;
    view.zoom = viewZoom;
    for (int k = 0; k < 3; ++k)
        view.centre[k] = frameCentre[k];
    view.scale = frameScale;
    view.tilt = frameTilt;
    return view;
}

FrameContent sessionFrame()
{
    FrameContent frame{buildings, sessionRenderSettings(), sessionView(), {}};
    // Only a shown gallery adds boxes, and only liked ones; bounding k by both sizes keeps unequal
    // boxes and liked from being read past either end.
    if (gallery.shown)
        for (size_t k = 0; k < gallery.boxes.size() && k < gallery.liked.size(); ++k)
            if (gallery.liked[k])
                frame.likedBoxes.push_back(gallery.boxes[k]);
    return frame;
}

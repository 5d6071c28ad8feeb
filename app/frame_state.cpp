/*
 * Snapshots what the next frame would draw, so the window can skip a frame already on screen.
 * currentFrameState gathers the buildings digest, session view, a hash of the gallery marks,
 * render toggles and viewport size; operator== compares each field exactly.
 */
#include "app/frame_state.h"

#include "scene/digest.h"
#include "engine/engine_state.h"
#include "session/frame.h"
#include "session/gallery.h"
#include "session/view_state.h"
#include "render/scene.h"

// No tolerance: any change to a view value, however small, makes the states differ.
bool FrameState::operator==(const FrameState& other) const
{
    const ViewPose& a = view;
    const ViewPose& b = other.view;
    return buildings == other.buildings && a.rotX == b.rotX && a.rotY == b.rotY && a.zoom == b.zoom &&
           a.centre[0] == b.centre[0] && a.centre[1] == b.centre[1] && a.centre[2] == b.centre[2] &&
           a.scale == b.scale && a.tilt == b.tilt && likedMarks == other.likedMarks &&
           settings.textures == other.settings.textures && settings.lights == other.settings.lights &&
           settings.lines == other.settings.lines && settings.glow == other.settings.glow &&
           viewportWidth == other.viewportWidth && viewportHeight == other.viewportHeight;
}

FrameState currentFrameState()
{
    FrameState state;
    state.buildings = buildingsDigest(buildings);
    state.view = sessionView();
    // A hash of the marks, with whether a gallery is shown at all.
    std::uint64_t marks = gallery.shown ? 1469598103934665603ull : 0;
    // Each mark is offset by one before mixing, and a hidden gallery starts from 0 instead, so a
    // shown empty gallery differs from a hidden one.
    for (char liked : gallery.liked)
        marks = (marks ^ static_cast<unsigned char>(liked + 1)) * 1099511628211ull;
    state.likedMarks = marks;
    state.settings = sessionRenderSettings();
    state.viewportWidth = viewportWidth;
    state.viewportHeight = viewportHeight;
    return state;
}

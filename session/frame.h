// The frame the window shows, made of the session's state: `buildings`,
// the render toggles and the view (session/view_state.h), and the liked
// buildings of a shown gallery (session/gallery.h).
#pragma once

#include "render/frame_content.h"

RenderSettings sessionRenderSettings();
ViewPose sessionView();
FrameContent sessionFrame();

#include "session/picture.h"

#include "session/view_state.h"
#include "gpu/feedback.h"
#include "gl/offscreen_context.h"
#include "render/scene.h"
#include "session/frame.h"

#include <GL/glew.h>

bool renderPicture(const PictureSettings& settings, std::vector<unsigned char>& rgba, std::string& error)
{
    OffscreenContext context(settings.width, settings.height);
    if (!context.ready()) {
        error = context.error();
        return false;
    }
    // The window's start-up steps, in its order: the graphics-card set-up
    // leaves vertex colours unclamped, which brightens lit textures, and the
    // picture must look as the window does.
    initGraphics();
    createFeedbackResources();
    texturesOn = settings.textures;
    lightsOn = settings.lights;
    linesOn = settings.lines;
    glowOn = settings.glow;
    resetView();
    setViewport(settings.width, settings.height);
    renderFrame(sessionFrame());

    glFinish();
    rgba.assign(static_cast<std::size_t>(settings.width) * settings.height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, settings.width, settings.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return true;
}

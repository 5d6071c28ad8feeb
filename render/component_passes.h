// The calls that draw components, shared by both ways of drawing the
// buildings: they differ only in where the box's vertices come from and in
// how draws that cannot share a pixel are grouped, so the state each draw
// meets, and with it every pixel, is the same.
#pragma once

#include "render/frame_content.h"

#include <GL/glew.h>

constexpr GLfloat OUTLINE_WIDTH = 4;  // pixels

// Pushes the model-view matrix and enters a component's own frame, from its
// rotation and position: Rz * Ry * Rx * (position + p) is the scope
// convention of a component.
inline void enterComponentFrame(const float rotation[3], const float position[3])
{
    glPushMatrix();
    glRotatef(rotation[2], 0, 0, 1);
    glRotatef(rotation[1], 0, 1, 0);
    glRotatef(rotation[0], 1, 0, 0);
    glTranslatef(position[0], position[1], position[2]);
}

// State of the fill pass; lighting is as the frame set it.
inline void beginFillPass()
{
    static const GLfloat WHITE[4] = {1, 1, 1, 1};
    glLineWidth(1);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, WHITE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, WHITE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// The outline keeps the texture as it is, so textured lines come out as red
// modulated by the texture.
inline void beginOutlinePass()
{
    glDisable(GL_LIGHTING);
    glLineWidth(OUTLINE_WIDTH);
    glColor3f(1, 0, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
}

inline void endOutlinePass(const RenderSettings& settings)
{
    glColor3f(1, 1, 1);
    if (settings.lights)
        glEnable(GL_LIGHTING);
}

// One component the way the immediate path draws it: its frame (rotation and
// position), its texture, the fill pass and the outline pass. bindTexture()
// binds its texture; drawFill() and drawOutline() send its surface and its
// outline once: for a box both send its faces (drawn as lines in the outline
// pass), for a mesh the outline is the segments where it folds or ends.
template <class BindTexture, class DrawFill, class DrawOutline>
void drawComponentPasses(const RenderSettings& settings, const float rotation[3], const float position[3],
                         BindTexture bindTexture, DrawFill drawFill, DrawOutline drawOutline)
{
    enterComponentFrame(rotation, position);
    bindTexture();
    beginFillPass();
    drawFill();
    if (settings.lines) {
        beginOutlinePass();
        drawOutline();
        endOutlinePass(settings);
    }
    glPopMatrix();
}

// The calls that draw components, shared by both ways of drawing the
// buildings: they differ only in where the box's vertices come from and in
// how draws that cannot share a pixel are grouped, so the state each draw
// meets, and with it every pixel, is the same.
#pragma once

#include "engine/component.h"
#include "engine/view_state.h"

#include <GL/glew.h>

constexpr GLfloat OUTLINE_WIDTH = 4;  // pixels

// Pushes the model-view matrix and enters the component's own frame:
// Rz * Ry * Rx * (position + p) is the scope convention of a component.
inline void enterComponentFrame(const BuildingComponent& c)
{
    glPushMatrix();
    glRotatef(c.rotation[2], 0, 0, 1);
    glRotatef(c.rotation[1], 0, 1, 0);
    glRotatef(c.rotation[0], 1, 0, 0);
    glTranslatef(c.position[0], c.position[1], c.position[2]);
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

inline void endOutlinePass()
{
    glColor3f(1, 1, 1);
    if (lightsOn)
        glEnable(GL_LIGHTING);
}

// One component the way the immediate path draws it: its frame, its texture,
// the fill pass and the outline pass. bindTexture() binds its texture;
// drawBox() sends its box once.
template <class BindTexture, class DrawBox>
void drawComponentPasses(const BuildingComponent& c, BindTexture bindTexture, DrawBox drawBox)
{
    enterComponentFrame(c);
    bindTexture();
    beginFillPass();
    drawBox();
    if (linesOn) {
        beginOutlinePass();
        drawBox();
        endOutlinePass();
    }
    glPopMatrix();
}

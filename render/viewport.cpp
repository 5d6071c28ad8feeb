/*
 * Keeps the last viewport size and sets the perspective or orthographic projection from it.
 */
#include "render/viewport.h"

#include <GL/glew.h>
#include <GL/glu.h>

int viewportWidth = 0, viewportHeight = 0;

void setViewport(int width, int height)
{
    viewportWidth = width;
    viewportHeight = height;
    glViewport(0, 0, width, height);
}

void setProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Needs a prior setViewport with a nonzero height; an 800 x 600 viewport gives an aspect of
    // 1.333.
    gluPerspective(45, static_cast<double>(viewportWidth) / viewportHeight, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
}

void setOrthoProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

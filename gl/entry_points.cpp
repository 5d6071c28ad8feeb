/*
 * Loads the GL entry points that GLEW resolves for the current context.
 */
#include "gl/entry_points.h"

#include <GL/glew.h>

void loadGlEntryPoints()
{
    glewInit();
}

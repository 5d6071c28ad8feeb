// The viewport of the frame and the projections drawn into it.
#pragma once

// Size last given to setViewport; the perspective takes its aspect from it.
extern int viewportWidth, viewportHeight;

void setViewport(int width, int height);

// The camera's perspective for the viewport as it is; leaves the modelview
// matrix current.
void setProjection();

// Orthographic box x, y in [-1, 1], depth [-1, 1000]; identity model-view.
void setOrthoProjection();

#include "engine/view_state.h"

bool texturesOn = true;
bool lightsOn = true;
bool linesOn = true;
bool glowOn = false;

float viewRotX = 0;
float viewRotY = 0;
float viewZoom = 0;
bool zoomMode = false;
int lastMouseX = 0, lastMouseY = 0;

// Ten pixels of drag make one degree; in zoom mode a hundred pixels of
// vertical motion change the scale by one, and a drag only zooms.
void dragView(int x, int y)
{
    if (zoomMode) {
        viewZoom -= (y - lastMouseY) / 100.0f;
    } else {
        viewRotX += (y - lastMouseY) / 10.0f;
        viewRotY += (x - lastMouseX) / 10.0f;
    }
    lastMouseX = x;
    lastMouseY = y;
}

void moveView(int x, int y)
{
    if (zoomMode)
        viewZoom -= (y - lastMouseY) / 100.0f;
    lastMouseX = x;
    lastMouseY = y;
}

void resetView()
{
    viewRotX = 0;
    viewRotY = 0;
    viewZoom = 0;
}

#include "session/view_state.h"

#include <algorithm>
#include <cmath>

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

float frameCentre[3] = {0, 0, 0};
float frameScale = 1;
float frameTilt = 0;

// At scale 1 the camera shows a 6 by 6 city's middle lots; a gallery's larger side is
// brought to 60 units across, which leaves room for buildings as tall as wide.
void frameView(const float bounds[6])
{
    constexpr float SHOWN_ACROSS = 60;
    constexpr float GALLERY_TILT = 20;
    const float across = std::max(bounds[3] - bounds[0], bounds[5] - bounds[2]);
    for (int k = 0; k < 3; ++k)
        frameCentre[k] = (bounds[k] + bounds[k + 3]) / 2;
    frameCentre[1] = 0;
    frameScale = across > 0 && std::isfinite(across) ? std::min(2.0f, SHOWN_ACROSS / across) : 1;
    frameTilt = GALLERY_TILT;
    if (!std::isfinite(frameCentre[0]) || !std::isfinite(frameCentre[2]))
        unframeView();
}

void unframeView()
{
    frameCentre[0] = frameCentre[1] = frameCentre[2] = 0;
    frameScale = 1;
    frameTilt = 0;
}

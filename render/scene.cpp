// Placeholder until the renderer lands.
#include "render/scene.h"

int viewportWidth = 0, viewportHeight = 0;

void initGraphics() {}
void setupLight() {}
void setViewport(int width, int height)
{
    viewportWidth = width;
    viewportHeight = height;
}
void renderFrame() {}
void drawScene() {}
void drawBuildings() {}
void drawComponentList(const std::vector<BuildingComponent>&) {}

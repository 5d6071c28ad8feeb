// Drawing the generated buildings with the fixed-function pipeline.
#pragma once

#include "engine/component.h"

#include <vector>

extern int viewportWidth, viewportHeight;

void initGraphics();  // one-time GL state; needs the canvas's context current
void setupLight();
void setViewport(int width, int height);

// Frame steps between making the context current and swapping buffers:
// fixed-function pipeline, window framebuffer, glow pass when glowOn.
void renderFrame();

void drawScene();
void drawBuildings();
void drawComponentList(const std::vector<BuildingComponent>& components);

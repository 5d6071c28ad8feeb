// A picture of the buildings as the window's frame draws them, made without
// any window: the same camera, light, textures and outlines, at any size.
#pragma once

#include <string>
#include <vector>

struct PictureSettings {
    int width = 800;
    int height = 600;
    bool textures = true;  // the window's start-up flags
    bool lights = true;
    bool lines = true;
    bool glow = false;
};

// Draws the global `buildings` with the view as the window starts (not
// turned, not zoomed) into an offscreen context. On success rgba holds
// width * height pixels, bottom row first; otherwise error says why in one line.
bool renderPicture(const PictureSettings& settings, std::vector<unsigned char>& rgba, std::string& error);

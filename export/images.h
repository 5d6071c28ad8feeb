// Image files for the exporters and the headless picture, through FreeImage:
// texture images read as the renderer reads them, and PNG encoding.
#pragma once

#include <string>
#include <vector>

// The bytes of the texture file TEXTURE_FOLDER + name when the window shows
// that image: FreeImage reads it as a 24- or 32-bit image. Otherwise false,
// after the renderer's line "Texture not loaded: textures/NAME".
bool readTexture(const std::string& name, std::vector<unsigned char>& fileBytes);

// An image file's bytes (any format FreeImage reads) re-encoded as PNG.
bool convertToPng(const std::vector<unsigned char>& imageBytes, std::vector<unsigned char>& png);

// Pixels as GL reads them back (RGBA bytes, bottom row first, rows packed)
// encoded as an upright RGB PNG.
bool encodePng(const unsigned char* rgba, int width, int height, std::vector<unsigned char>& png);

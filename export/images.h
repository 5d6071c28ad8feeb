// Image files for the exporters and the headless picture, through FreeImage:
// texture images read as the renderer reads them, and PNG encoding.
#pragma once

#include "base/task_pool.h"

#include <future>
#include <map>
#include <string>
#include <vector>

// The texture images one export writes, each read (and encoded as PNG, for
// glTF) on a pool's threads from the moment it is first wanted, and taken
// at the end in the writer's order.
class TextureFiles {
public:
    TextureFiles(TaskPool& pool, bool asPng) : pool(pool), asPng(asPng) {}
    ~TextureFiles();  // once no thread reads for it
    TextureFiles(const TextureFiles&) = delete;
    TextureFiles& operator=(const TextureFiles&) = delete;

    // Starts reading TEXTURE_FOLDER + name, once per name.
    void want(const std::string& name);

    // The file's bytes, or with asPng the image encoded as PNG, when the
    // window shows that image: FreeImage reads it as a 24- or 32-bit image.
    // Otherwise false, after the renderer's line "Texture not loaded:
    // textures/NAME", printed here so that lines keep the writer's order.
    bool take(const std::string& name, std::vector<unsigned char>& bytes);

private:
    struct Image {
        bool shown = false;  // the window shows it
        std::vector<unsigned char> bytes;  // valid when shown; empty when it cannot be encoded
    };
    TaskPool& pool;
    bool asPng;
    std::map<std::string, std::future<Image>> images;
};

// Pixels as GL reads them back (RGBA bytes, bottom row first, rows packed)
// encoded as an upright RGB PNG.
bool encodePng(const unsigned char* rgba, int width, int height, std::vector<unsigned char>& png);

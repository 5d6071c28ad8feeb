// The texture images of an export, decoded as the window decodes them.
#pragma once

#include "base/task_pool.h"
#include "scene/image_file.h"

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
    // window shows that image (DecodedImage::drawable). Otherwise false,
    // after the window's line "Texture not loaded: textures/NAME" with the
    // decoder's reason, printed here so that lines keep the writer's order.
    bool take(const std::string& name, std::vector<unsigned char>& bytes);

private:
    TaskPool& pool;
    bool asPng;
    std::map<std::string, std::future<DecodedImage>> images;
};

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

// The PNG images of a tileset's tiles, written once into one folder that
// every tile's glTF names by URI instead of holding a copy. The file of a
// texture has a name that follows from the texture's alone (sharedImageName),
// so that runs apart (the shards of a city) agree on it.
class SharedImages {
public:
    // folder: where the files go, ending in '/'; prefix: what a tile's URI
    // puts before a file's name. With encode, an image is read from
    // textures/ and written to the folder on first use; without, only
    // images already in the folder are named (the last step of a tileset,
    // which reads no textures).
    SharedImages(TaskPool& pool, std::string folder, std::string prefix, bool encode)
        : textures(pool, true), folder(std::move(folder)), prefix(std::move(prefix)), encode(encode)
    {
    }

    void want(const std::string& name);

    // The URI of the texture's image, empty when it cannot be shown (a
    // white material). False, with error set to one line, when its file
    // cannot be written.
    bool uri(const std::string& name, std::string& uri, std::string& error);

private:
    TextureFiles textures;
    std::string folder, prefix;
    bool encode;
    std::map<std::string, std::string> known;  // texture to URI, empty for none
};

// The file name of a texture's image in a shared folder: letters, digits,
// '.' and '-' as they are, every other byte as '_' and two hexadecimal
// digits, then ".png". Different textures never share a name.
std::string sharedImageName(const std::string& texture);

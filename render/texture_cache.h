// Texture images by name: read from "textures/" the first time a name is
// asked for, uploaded with all mipmap levels, and kept for the whole run.
#pragma once

#include "engine/component.h"

#include <GL/glew.h>

#include <map>
#include <string>
#include <vector>

// One texture of the cache. A file that did not load leaves a texture object
// without an image, which GL draws as if texturing were off.
struct OGLTexture {
    std::string name;    // the path the image was loaded from
    int width = 0;       // as the image reports it; 0 when the file did not load
    int height = 0;
    GLuint texture = 0;  // the 2-D texture object
};

// Texture name, exactly as a component carries it (byte-wise, case kept), to
// its texture. A null entry is a name that is not loaded yet. Never emptied:
// the textures live until the process ends.
using TextureCache = std::map<std::string, OGLTexture*>;
extern TextureCache textureCache;

// The cached texture of a name, loading "textures/" + name on first use.
// Never null; a file that did not load stays cached and is not read again.
OGLTexture* getTexture(const std::string& name);

// A new texture object, bound to GL_TEXTURE_2D, holding the image at path.
// Prints one line naming the path when the image cannot be used.
OGLTexture* loadTexture(const std::string& path);

// An image as FreeImage decodes it: blue-green-red(-alpha) bytes, bottom row
// first, each row padded to a multiple of 4 bytes (GL's unpack alignment).
struct TextureImage {
    int width = 0;         // 0 when the file did not load
    int height = 0;
    int bitsPerPixel = 0;  // 0 when the file did not load
    std::vector<unsigned char> bits;

    // Only 24-bit and 32-bit images reach GL; any other depth uploads nothing.
    bool uploadable() const { return bitsPerPixel == 24 || bitsPerPixel == 32; }
};

// Decodes any format FreeImage recognises, with its default flags. No GL.
TextureImage decodeTextureImage(const std::string& path);

// Builds all mipmap levels of an uploadable image into the texture bound to
// GL_TEXTURE_2D; GLU rescales sides that are not powers of two.
void uploadTextureImage(const TextureImage& image);

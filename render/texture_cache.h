// Texture images by name: read from "textures/" the first time a name is
// asked for, uploaded with all mipmap levels, and kept for the whole run.
#pragma once

#include "scene/component.h"
#include "scene/image_file.h"

#include <GL/glew.h>

#include <map>
#include <string>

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
// Prints one line naming the path (and what is wrong with a file that exists)
// when the image cannot be used, also when it is larger than GL allows.
OGLTexture* loadTexture(const std::string& path);

// Builds all mipmap levels of a drawable image into the texture bound to
// GL_TEXTURE_2D; GLU rescales sides that are not powers of two.
void uploadTextureImage(const DecodedImage& image);

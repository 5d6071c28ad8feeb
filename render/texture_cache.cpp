/*
 * Looks up texture objects by name and creates each on first request. getTexture's map entry
 * starts null, loadTexture decodes the file and makes a GL texture with linear filtering and
 * repeat wrap, and uploadTextureImage builds its mipmaps. A texture whose image is missing,
 * undrawable or larger than GL allows is still returned and cached, only without pixels.
 */
#include "render/texture_cache.h"

#include <GL/glu.h>

#include <iostream>
#include <string>

TextureCache textureCache;

OGLTexture* getTexture(const std::string& name)
{
    // operator[] inserts a null entry for a new name, and the reference lets the loaded pointer be
    // stored back without a second lookup.
    OGLTexture*& entry = textureCache[name];
    if (!entry)
        entry = loadTexture(TEXTURE_FOLDER + name);
    return entry;
}

OGLTexture* loadTexture(const std::string& path)
{
    DecodedImage image = decodeImageFile(path);

    OGLTexture* texture = new OGLTexture;
    glGenTextures(1, &texture->texture);
    glBindTexture(GL_TEXTURE_2D, texture->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

    // Stays 0 if GL reports nothing, and then the size check below is skipped.
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (image.drawable() && maxSide > 0 && (image.width > maxSide || image.height > maxSide))
        image.problem = "it is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                        " pixels, more than the " + std::to_string(maxSide) + " GL allows on a side";

    // The entry is cached whatever happens, so this line appears once per
    // name: enough for a user to spot a misspelt texture in a grammar.
    if (image.drawable())
        uploadTextureImage(image);
    else
        std::cout << textureNotLoaded(path, image.problem) << std::endl;

    texture->width = image.width;
    texture->height = image.height;
    texture->name = path;
    return texture;
}

void uploadTextureImage(const DecodedImage& image)
{
    // Only 24 and 32 bits per pixel are uploaded, as BGR or BGRA bytes; any other depth leaves the
    // texture without an image.
    if (image.bitsPerPixel == 24)
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image.width, image.height, GL_BGR_EXT,
                          GL_UNSIGNED_BYTE, image.bits.data());
    else if (image.bitsPerPixel == 32)
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, image.width, image.height, GL_BGRA_EXT,
                          GL_UNSIGNED_BYTE, image.bits.data());
}

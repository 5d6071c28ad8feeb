#include "export/images.h"

#include "scene/component.h"
#include "scene/image_file.h"

#include <cstdio>

TextureFiles::~TextureFiles()
{
    for (auto& [name, image] : images)
        if (image.valid())
            image.wait();
}

void TextureFiles::want(const std::string& name)
{
    if (images.count(name))
        return;
    const bool png = asPng;
    images.emplace(name, pool.submit([name, png] {
        // The window's decoder decides: an image it draws is embedded,
        // unchanged in OBJ's folder and as PNG in glTF, and any other is not.
        return decodeImageFile(TEXTURE_FOLDER + name, png ? ImageOutput::Png : ImageOutput::Same);
    }));
}

bool TextureFiles::take(const std::string& name, std::vector<unsigned char>& bytes)
{
    want(name);
    DecodedImage image = pool.take(images[name]);
    if (!image.drawable())
        std::printf("%s\n", textureNotLoaded(TEXTURE_FOLDER + name, image.problem).c_str());
    bytes = std::move(image.file);
    return image.drawable();
}

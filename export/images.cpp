/*
 * TextureFiles starts decoding a texture on the pool when it is first wanted, keeping one future
 * per name. take then waits for that result on the caller's thread, so any "not loaded" line
 * prints in the caller's order. SharedImages gives each texture a file in one folder, named only
 * from the texture's name. It caches the URI per texture in known, empty ones included, and writes
 * each file through StagedFiles. Calling want before uri lets decoding overlap earlier writes.
 */
#include "export/images.h"

#include "export/staged_files.h"
#include "scene/component.h"
#include "scene/image_file.h"

#include <cctype>
#include <cstdio>

TextureFiles::~TextureFiles()
{
    // Futures that are no longer valid are skipped; the rest are waited on, so no task finishes
    // after its future is gone.
    for (auto& [name, image] : images)
        if (image.valid())
            image.wait();
}

void TextureFiles::want(const std::string& name)
{
    if (images.count(name))
        return;
    // The task copies name and the flag, and does not reach this.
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
    // images[name] exists because want has just run.
    DecodedImage image = pool.take(images[name]);
    if (!image.drawable())
        std::printf("%s\n", textureNotLoaded(TEXTURE_FOLDER + name, image.problem).c_str());
    bytes = std::move(image.file);
    return image.drawable();
}

std::string sharedImageName(const std::string& texture)
{
    static const char HEX[] = "0123456789abcdef";
    std::string name;
    // Example: "a b" gives 'a', then '_', '2', '0' for the space, then 'b': "a_20b.png". '_'
    // itself becomes "_5f", which keeps escaped and plain names apart.
    for (unsigned char c : texture) {
        if (std::isalnum(c) || c == '.' || c == '-') {
            name += static_cast<char>(c);
        } else {
            name += '_';
            name += HEX[c >> 4];
            name += HEX[c & 15];
        }
    }
    return name + ".png";
}

void SharedImages::want(const std::string& name)
{
    if (encode && !known.count(name))
        textures.want(name);
}

bool SharedImages::uri(const std::string& name, std::string& uri, std::string& error)
{
    // A cached empty URI also counts as known, so a failed image is not read twice.
    const auto found = known.find(name);
    if (found != known.end()) {
        uri = found->second;
        return true;
    }
    const std::string file = sharedImageName(name);
    uri.clear();
    if (encode) {
        std::vector<unsigned char> png;
        if (textures.take(name, png)) {
            StagedFiles files;
            std::FILE* out = files.open(folder + file, error);
            // An open or commit failure returns before anything is cached, so a later call tries
            // again.
            if (!out)
                return false;
            writeBytes(out, png.data(), png.size());
            if (!files.commit(error))
                return false;
            uri = prefix + file;
        }
    } else if (std::FILE* existing = std::fopen((folder + file).c_str(), "rb")) {
        std::fclose(existing);
        uri = prefix + file;
    }
    known.emplace(name, uri);
    return true;
}

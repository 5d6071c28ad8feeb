#include "export/images.h"

#include "engine/component.h"

#include <FreeImage.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// FreeImage's memory stream over bytes we own; closed on scope exit.
struct MemoryStream {
    FIMEMORY* stream;
    explicit MemoryStream(const std::vector<unsigned char>& bytes)
        : stream(FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())))
    {
    }
    MemoryStream() : stream(FreeImage_OpenMemory()) {}
    ~MemoryStream() { FreeImage_CloseMemory(stream); }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
};

struct Bitmap {
    FIBITMAP* bitmap;
    explicit Bitmap(FIBITMAP* b) : bitmap(b) {}
    ~Bitmap() { FreeImage_Unload(bitmap); }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
};

// The format by content, or by the name's extension as the renderer's
// loader falls back to.
FIBITMAP* decode(const std::vector<unsigned char>& bytes, const std::string& name)
{
    MemoryStream in(bytes);
    FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(in.stream, 0);
    if (format == FIF_UNKNOWN)
        format = FreeImage_GetFIFFromFilename(name.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
        return nullptr;
    return FreeImage_LoadFromMemory(format, in.stream, 0);
}

bool savePng(FIBITMAP* bitmap, std::vector<unsigned char>& png)
{
    MemoryStream out;
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!FreeImage_SaveToMemory(FIF_PNG, bitmap, out.stream, PNG_DEFAULT) ||
        !FreeImage_AcquireMemory(out.stream, &data, &size))
        return false;
    png.assign(data, data + size);
    return true;
}

// Only regular files are read whole: a texture name may lead anywhere below
// or above textures/, a device or a pipe included.
bool isRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The bytes of the image file at path, when the window shows that image.
bool readShownTexture(const std::string& path, std::vector<unsigned char>& fileBytes)
{
    fileBytes.clear();
    if (isRegularFile(path)) {
        std::ifstream file(path, std::ios::binary);
        fileBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    Bitmap image(fileBytes.empty() ? nullptr : decode(fileBytes, path));
    if (!image.bitmap || FreeImage_GetImageType(image.bitmap) != FIT_BITMAP ||
        (FreeImage_GetBPP(image.bitmap) != 24 && FreeImage_GetBPP(image.bitmap) != 32)) {
        fileBytes.clear();
        return false;
    }
    return true;
}

// An image file's bytes (any format FreeImage reads) re-encoded as PNG.
bool convertToPng(const std::vector<unsigned char>& imageBytes, std::vector<unsigned char>& png)
{
    Bitmap image(decode(imageBytes, ""));
    return image.bitmap && savePng(image.bitmap, png);
}

}  // namespace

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
        Image image;
        const std::string path = TEXTURE_FOLDER + name;
        image.shown = readShownTexture(path, image.bytes);
        if (image.shown && png) {
            std::vector<unsigned char> encoded;
            if (!convertToPng(image.bytes, encoded))
                encoded.clear();
            image.bytes = std::move(encoded);
        }
        return image;
    }));
}

bool TextureFiles::take(const std::string& name, std::vector<unsigned char>& bytes)
{
    want(name);
    Image image = pool.take(images[name]);
    if (!image.shown)
        std::printf("Texture not loaded: %s\n", (TEXTURE_FOLDER + name).c_str());
    bytes = std::move(image.bytes);
    return image.shown && !bytes.empty();
}

bool encodePng(const unsigned char* rgba, int width, int height, std::vector<unsigned char>& png)
{
    Bitmap image(FreeImage_Allocate(width, height, 24));
    if (!image.bitmap)
        return false;
    // FreeImage keeps rows bottom first, as GL reads them back.
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(image.bitmap, y);
        const unsigned char* source = rgba + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            row[x * 3 + FI_RGBA_RED] = source[x * 4];
            row[x * 3 + FI_RGBA_GREEN] = source[x * 4 + 1];
            row[x * 3 + FI_RGBA_BLUE] = source[x * 4 + 2];
        }
    }
    return savePng(image.bitmap, png);
}

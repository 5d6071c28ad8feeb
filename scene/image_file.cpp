#include "scene/image_file.h"

#include "base/input_file.h"
#include "base/quoted_text.h"

#include <FreeImage.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The file's bytes as FreeImage's input. A read that finds nothing left
// marks the file as cut short: FreeImage's loaders fill what they could not
// read with whatever, and would show a damaged picture as a texture.
struct MemoryInput {
    const unsigned char* data;
    long size;
    long at = 0;
    bool readPastEnd = false;
};

unsigned DLL_CALLCONV readInput(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    MemoryInput& in = *static_cast<MemoryInput*>(handle);
    if (size == 0 || count == 0)
        return 0;
    const long left = in.size - std::min(in.at, in.size);
    const unsigned items = unsigned(std::min<long>(count, left / long(size)));
    if (items == 0) {
        in.readPastEnd = true;
        return 0;
    }
    std::memcpy(buffer, in.data + in.at, size_t(items) * size);
    in.at += long(items) * long(size);
    return items;
}

int DLL_CALLCONV seekInput(fi_handle handle, long offset, int origin)
{
    MemoryInput& in = *static_cast<MemoryInput*>(handle);
    const long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? in.at : in.size;
    if (offset < -base || offset > LONG_MAX - base)
        return -1;
    in.at = base + offset;
    return 0;
}

long DLL_CALLCONV tellInput(fi_handle handle) { return static_cast<MemoryInput*>(handle)->at; }

FreeImageIO memoryIo = {readInput, nullptr, seekInput, tellInput};

struct Unload {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, Unload>;

Bitmap load(FREE_IMAGE_FORMAT format, MemoryInput& in, int flags)
{
    in.at = 0;
    in.readPastEnd = false;
    return Bitmap(FreeImage_LoadFromHandle(format, &memoryIo, &in, flags));
}

std::string sideProblem(unsigned width, unsigned height)
{
    return "it is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than " + std::to_string(MAX_IMAGE_SIDE) + " on a side";
}

// The formats textures come in. FreeImage reads many more, but some of its
// loaders trust sizes inside the file that the header does not show: a GIF
// frame can claim 20000 pixels a side and be allocated before anything is
// checked, and a TGA whose id field runs past the end of the file makes the
// loader allocate a negative size and crash. Only these well-worn ones are
// decoded.
bool imageFormat(FREE_IMAGE_FORMAT format)
{
    return format == FIF_BMP || format == FIF_PNG || format == FIF_JPEG;
}

// No format here packs pixels tighter than deflate's limit of about 1032 to
// 1: a header claiming more is a damaged file, whose pixels would be
// allocated (up to a quarter gigabyte) only to be refused once read.
constexpr double MAX_EXPANSION = 1100;

double pixelBytes(FIBITMAP* bitmap)
{
    return double(FreeImage_GetWidth(bitmap)) * FreeImage_GetHeight(bitmap) * FreeImage_GetBPP(bitmap) / 8;
}

bool sidesFit(FIBITMAP* bitmap)
{
    return FreeImage_GetWidth(bitmap) <= unsigned(MAX_IMAGE_SIDE) &&
           FreeImage_GetHeight(bitmap) <= unsigned(MAX_IMAGE_SIDE);
}

// FreeImage's memory stream for writing; closed on scope exit.
struct OutputStream {
    FIMEMORY* stream = FreeImage_OpenMemory();
    OutputStream() = default;
    ~OutputStream() { FreeImage_CloseMemory(stream); }
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
};

bool savePng(FIBITMAP* bitmap, std::vector<unsigned char>& png)
{
    OutputStream out;
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!FreeImage_SaveToMemory(FIF_PNG, bitmap, out.stream, PNG_DEFAULT) ||
        !FreeImage_AcquireMemory(out.stream, &data, &size))
        return false;
    png.assign(data, data + size);
    return true;
}

}  // namespace

DecodedImage decodeImageMemory(const unsigned char* data, std::size_t size, ImageOutput output)
{
    DecodedImage image;
    if (size == 0) {
        image.problem = "it is empty";
        return image;
    }
    MemoryInput in{data, long(std::min<std::size_t>(size, MAX_IMAGE_FILE_BYTES))};
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(&memoryIo, &in);
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) {
        image.problem = "it is not an image";
        return image;
    }
    if (!imageFormat(format)) {
        image.problem = std::string("it is a ") + FreeImage_GetFormatFromFIF(format) +
                        " image; textures are BMP, PNG or JPEG";
        return image;
    }
    // Where the format can give its header alone, refuse an absurd size
    // before the pixels are allocated.
    if (FreeImage_FIFSupportsNoPixels(format)) {
        Bitmap header = load(format, in, FIF_LOAD_NOPIXELS);
        if (header && !sidesFit(header.get())) {
            image.problem = sideProblem(FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get()));
            return image;
        }
        if (header && pixelBytes(header.get()) > double(size) * MAX_EXPANSION) {
            image.problem = "it is cut short or damaged";
            return image;
        }
    }
    Bitmap bitmap = load(format, in, 0);
    if (!bitmap || in.readPastEnd || !FreeImage_HasPixels(bitmap.get()) ||
        FreeImage_GetWidth(bitmap.get()) == 0 || FreeImage_GetHeight(bitmap.get()) == 0) {
        image.problem = "it is cut short or damaged";
        return image;
    }
    if (!sidesFit(bitmap.get())) {
        image.problem = sideProblem(FreeImage_GetWidth(bitmap.get()), FreeImage_GetHeight(bitmap.get()));
        return image;
    }
    image.width = static_cast<int>(FreeImage_GetWidth(bitmap.get()));
    image.height = static_cast<int>(FreeImage_GetHeight(bitmap.get()));
    image.bitsPerPixel = static_cast<int>(FreeImage_GetBPP(bitmap.get()));
    if (FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP ||
        (image.bitsPerPixel != 24 && image.bitsPerPixel != 32)) {
        image.problem = "it has " + std::to_string(image.bitsPerPixel) + " bits a pixel, not 24 or 32";
        return image;
    }
    if (output == ImageOutput::Pixels) {
        const unsigned char* bits = FreeImage_GetBits(bitmap.get());
        image.bits.assign(bits, bits + static_cast<size_t>(FreeImage_GetPitch(bitmap.get())) * image.height);
    } else if (output == ImageOutput::Png && !savePng(bitmap.get(), image.file)) {
        image.problem = "it cannot be written as PNG";
    } else if (output == ImageOutput::Same) {
        image.file.assign(data, data + size);
    }
    return image;
}

DecodedImage decodeImageFile(const std::string& path, ImageOutput output)
{
    const InputFile input = readInputFile(path, MAX_IMAGE_FILE_BYTES);
    if (input.problem == InputProblem::Missing)
        return DecodedImage();
    if (input.problem != InputProblem::None) {
        DecodedImage image;
        image.problem = describeProblem(input, MAX_IMAGE_FILE_BYTES);
        return image;
    }
    return decodeImageMemory(reinterpret_cast<const unsigned char*>(input.text.data()), input.text.size(),
                             output);
}

std::string imageProblem(const std::string& path)
{
    return decodeImageFile(path, ImageOutput::Verdict).problem;
}

std::string textureNotLoaded(const std::string& path, const std::string& problem)
{
    // An asset's material can name any bytes as its image.
    return "Texture not loaded: " + quotedText(path) + (problem.empty() ? "" : ": " + problem);
}

bool encodePng(const unsigned char* rgba, int width, int height, std::vector<unsigned char>& png)
{
    Bitmap image(FreeImage_Allocate(width, height, 24));
    if (!image)
        return false;
    // FreeImage keeps rows bottom first, as GL reads them back.
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(image.get(), y);
        const unsigned char* source = rgba + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            row[x * 3 + FI_RGBA_RED] = source[x * 4];
            row[x * 3 + FI_RGBA_GREEN] = source[x * 4 + 1];
            row[x * 3 + FI_RGBA_BLUE] = source[x * 4 + 2];
        }
    }
    return savePng(image.get(), png);
}

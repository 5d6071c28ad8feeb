/*
 * Decodes texture image bytes with FreeImage into a TextureImage, with no GL involved.
 * decodeTextureImage reads the file within MAX_TEXTURE_FILE_BYTES and hands its bytes to
 * decodeTextureMemory. That function checks, in order, for empty input, the format, the header's
 * size, a full decode and the final size, and stops at the first problem it finds. A missing file
 * yields an image with no problem text.
 */
#include "render/texture_image.h"

#include "engine/input_file.h"

#include <FreeImagePlus.h>

#include <string>

static std::string sideProblem(unsigned width, unsigned height)
{
    return "it is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than " + std::to_string(MAX_TEXTURE_SIDE) + " on a side";
}

// Both sides must be at most MAX_TEXTURE_SIDE, so 8192 x 8192 fits and 8193 x 1 does not.
static bool sidesFit(unsigned width, unsigned height)
{
    return width <= unsigned(MAX_TEXTURE_SIDE) && height <= unsigned(MAX_TEXTURE_SIDE);
}

TextureImage decodeTextureMemory(const unsigned char* data, std::size_t size)
{
    TextureImage image;
    if (size == 0) {
        image.problem = "it is empty";
        return image;
    }
    fipMemoryIO memory(const_cast<BYTE*>(data), DWORD(size));
    const FREE_IMAGE_FORMAT format = memory.getFileType();
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) {
        image.problem = "it is not an image";
        return image;
    }
    // Where the format can give its header alone, refuse an absurd size
    // before the pixels are allocated.
    if (FreeImage_FIFSupportsNoPixels(format)) {
        fipImage header;
        if (header.loadFromMemory(format, memory, FIF_LOAD_NOPIXELS) &&
            !sidesFit(header.getWidth(), header.getHeight())) {
            image.problem = sideProblem(header.getWidth(), header.getHeight());
            return image;
        }
        // The header-only load moved the stream position, and rewinding lets the full load start
        // at the image's first byte.
        memory.seek(0, SEEK_SET);
    }
    fipImage file(FIT_BITMAP);
    if (!file.loadFromMemory(format, memory) || !file.isValid() || file.getWidth() == 0 ||
        file.getHeight() == 0 || !file.accessPixels()) {
        image.problem = "it is truncated or damaged";
        return image;
    }
    // Checked again after decoding, because formats without a header-only load reach this point
    // unchecked.
    if (!sidesFit(file.getWidth(), file.getHeight())) {
        image.problem = sideProblem(file.getWidth(), file.getHeight());
        return image;
    }
    image.width = static_cast<int>(file.getWidth());
    image.height = static_cast<int>(file.getHeight());
    image.bitsPerPixel = static_cast<int>(file.getBitsPerPixel());
    const unsigned char* bits = file.accessPixels();
    // The scan width is the padded row length in bytes, so the copy keeps each row's padding: 3
    // pixels at 24 bits are 9 bytes, padded to 12, giving 12 × height bytes in all.
    image.bits.assign(bits, bits + static_cast<size_t>(file.getScanWidth()) * image.height);
    return image;
}

TextureImage decodeTextureImage(const std::string& path)
{
    const InputFile input = readInputFile(path, MAX_TEXTURE_FILE_BYTES);
    if (input.problem == InputProblem::Missing)
        return TextureImage();
    if (input.problem != InputProblem::None) {
        TextureImage image;
        image.problem = describeProblem(input, MAX_TEXTURE_FILE_BYTES);
        return image;
    }
    return decodeTextureMemory(reinterpret_cast<const unsigned char*>(input.text.data()),
                               input.text.size());
}

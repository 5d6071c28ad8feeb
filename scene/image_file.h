// Image files through FreeImage, with no GL: the one decoder of the grammar
// check, the window's textures, the export and the images inside assets, so
// that all of them take and refuse the same files for the same reason; and
// PNG encoding. Files that are empty, truncated, not images, absurdly large
// or of a depth the window cannot draw decode to nothing and say why; the
// image header's size is checked before the pixels are allocated.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr int MAX_IMAGE_SIDE = 8192;  // pixels; beyond any texture a building needs
// The largest file worth decoding: a 32-bit image of MAX_IMAGE_SIDE squared,
// uncompressed, and room for its headers.
constexpr std::size_t MAX_IMAGE_FILE_BYTES = std::size_t(MAX_IMAGE_SIDE) * MAX_IMAGE_SIDE * 4 + (1u << 20);

// What a decode hands back besides the verdict.
enum class ImageOutput {
    Verdict,  // nothing: whether the image can be drawn, and why not
    Pixels,   // bits, for the GL upload
    Png,      // file: the image encoded as PNG (the glTF export)
    Same      // file: the bytes decoded, unchanged (the OBJ export)
};

// An image as FreeImage decodes it: blue-green-red(-alpha) bytes, bottom row
// first, each row padded to a multiple of 4 bytes (GL's unpack alignment).
struct DecodedImage {
    int width = 0;         // as the file says; 0 when it did not decode
    int height = 0;
    int bitsPerPixel = 0;  // 24 or 32 when drawable, else what the file holds (0 when it did not decode)
    std::vector<unsigned char> bits;  // with ImageOutput::Pixels, when drawable
    std::vector<unsigned char> file;  // with ImageOutput::Png or Same, when drawable
    std::string problem;   // why it cannot be drawn, for the user ("it is empty"); "" when it
                           // can, or when the file is missing (nothing to explain)

    // A 24-bit or 32-bit colour image within the limits: the window draws it
    // and the export embeds it. Anything else is drawn untextured.
    bool drawable() const { return problem.empty() && (bitsPerPixel == 24 || bitsPerPixel == 32); }
};

// Decodes BMP, PNG and JPEG (by content, never by name) with FreeImage's
// default flags.
DecodedImage decodeImageFile(const std::string& path, ImageOutput output = ImageOutput::Pixels);
DecodedImage decodeImageMemory(const unsigned char* data, std::size_t size,
                               ImageOutput output = ImageOutput::Pixels);

// Why the image file at path cannot be drawn; "" when it can, or when there
// is no such file. The grammar check's CheckOptions::imageProblem.
std::string imageProblem(const std::string& path);

// The line of a texture drawn untextured: "Texture not loaded: PATH", then
// ": " and the reason when there is one.
std::string textureNotLoaded(const std::string& path, const std::string& problem);

// Pixels as GL reads them back (RGBA bytes, bottom row first, rows packed)
// encoded as an upright RGB PNG.
bool encodePng(const unsigned char* rgba, int width, int height, std::vector<unsigned char>& png);

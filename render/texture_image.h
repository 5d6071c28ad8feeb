// Decoding of texture image files with FreeImage, apart from any GL upload so
// that it can be tested and fuzzed without a context. Files that are empty,
// truncated, not images or absurdly large decode to nothing and say why;
// the image header's size is checked before the pixels are allocated.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr int MAX_TEXTURE_SIDE = 8192;  // pixels; beyond any texture a building needs
// The largest file worth decoding: a 32-bit image of MAX_TEXTURE_SIDE squared,
// uncompressed, and room for its headers.
constexpr std::size_t MAX_TEXTURE_FILE_BYTES = std::size_t(MAX_TEXTURE_SIDE) * MAX_TEXTURE_SIDE * 4 + (1u << 20);

// An image as FreeImage decodes it: blue-green-red(-alpha) bytes, bottom row
// first, each row padded to a multiple of 4 bytes (GL's unpack alignment).
struct TextureImage {
    int width = 0;         // 0 when the file did not load
    int height = 0;
    int bitsPerPixel = 0;  // 0 when the file did not load
    std::vector<unsigned char> bits;
    std::string problem;   // why the file did not load, for the user; "" when it did
                           // or when the file is missing (nothing to explain)

    // Only 24-bit and 32-bit images reach GL; any other depth uploads nothing.
    bool uploadable() const { return bitsPerPixel == 24 || bitsPerPixel == 32; }
};

// Decodes BMP, PNG and JPEG files with FreeImage's default flags. No GL.
TextureImage decodeTextureImage(const std::string& path);
TextureImage decodeTextureMemory(const unsigned char* data, std::size_t size);

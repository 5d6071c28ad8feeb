// Texture files as the image decoder takes them, before any GL upload or
// PNG encoding.
#include "scene/image_file.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    decodeImageMemory(data, size, ImageOutput::Pixels);
    decodeImageMemory(data, size, ImageOutput::Png);
    return 0;
}

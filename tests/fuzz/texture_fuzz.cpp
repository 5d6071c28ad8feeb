// Texture files as the texture loader decodes them, before any GL upload.
#include "render/texture_image.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    decodeTextureMemory(data, size);
    return 0;
}

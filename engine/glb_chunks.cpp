#include "engine/glb_chunks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Little-endian 32-bit words from the file at offset; false past its end.
bool readWords(std::FILE* file, uint64_t offset, uint32_t* words, int count)
{
    unsigned char bytes[20];
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0
        || std::fread(bytes, 4, static_cast<size_t>(count), file) != static_cast<size_t>(count))
        return false;
    for (int w = 0; w < count; ++w)
        words[w] = uint32_t(bytes[4 * w]) | uint32_t(bytes[4 * w + 1]) << 8 | uint32_t(bytes[4 * w + 2]) << 16
            | uint32_t(bytes[4 * w + 3]) << 24;
    return true;
}

constexpr uint32_t MAGIC = 0x46546C67;  // "glTF"

}  // namespace

bool glbChunksHold(const std::string& path, std::string& problem)
{
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return true;  // Assimp says why
    const long end = std::ftell(file.get());
    uint32_t header[5];  // magic, version, length, then version 1's content length
    if (end < 0 || !readWords(file.get(), 0, header, 3) || header[0] != MAGIC)
        return true;
    const uint64_t size = static_cast<uint64_t>(end);
    bool inside = true;
    if (header[1] == 1) {
        inside = readWords(file.get(), 0, header, 5) && 20 + uint64_t(header[3]) <= size;
    } else if (header[1] == 2) {
        // Chunks of 8 header bytes and their data, from byte 12 to the
        // length the header gives (bytes after it are not read).
        const uint64_t length = std::min<uint64_t>(size, header[2]);
        for (uint64_t at = 12; inside && at < length;) {
            uint32_t chunk[2];  // length, type
            inside = readWords(file.get(), at, chunk, 2) && at + 8 + chunk[0] <= size;
            at += 8 + uint64_t(chunk[0]);
        }
    }
    if (!inside)
        problem = "not a mesh that can be read: a chunk runs past the end of the file";
    return inside;
}

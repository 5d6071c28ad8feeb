/*
 * Folds the global buildings list, word by word, into one 64-bit value, each list's count going in
 * before its items so that lists split differently are not folded alike.
 */
#include "engine/buildings_digest.h"

#include "engine/engine_state.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class Digest {
public:
    void add(std::uint64_t word)
    {
        value = (value ^ word) * 0x9E3779B97F4A7C15ull;
        value ^= value >> 29;
    }
    void add(const float* floats, int count)
    {
        // Floats go in two at a time as their raw bits, and an odd last float is paired with zero
        // bits: a count of 3 adds the words (f0, f1) and (f2, 0).
        for (int i = 0; i < count; i += 2) {
            std::uint32_t pair[2] = {0, 0};
            std::memcpy(pair, floats + i, sizeof(float) * std::min(2, count - i));
            add(std::uint64_t(pair[0]) << 32 | pair[1]);
        }
    }
    void add(const std::string& text)
    {
        // The length goes first because the last word is zero-padded: without it "a" and "a"
        // followed by a zero byte would add the same word.
        add(text.size());
        for (size_t i = 0; i < text.size(); i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + i, std::min<size_t>(8, text.size() - i));
            add(word);
        }
    }
    std::uint64_t value = 0x243F6A8885A308D3ull;
};

}  // namespace

std::uint64_t digestBuildings()
{
    Digest digest;
    digest.add(buildings.size());
    for (const Building& b : buildings) {
        digest.add(b.components.size());
        digest.add(b.bounds, 6);
        for (const BuildingComponent& c : b.components) {
            digest.add(c.position, 3);
            digest.add(c.size, 3);
            digest.add(c.rotation, 3);
            digest.add(c.spanTexture);
            digest.add(c.texture);
            digest.add(c.mesh);
        }
    }
    return digest.value;
}

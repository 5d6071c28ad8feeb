#include "engine/digest.h"

#include "engine/component_mesh.h"

#include <cstdio>
#include <cstring>

namespace {

// FNV-1a over the bytes of each field, in field order. Floats go in as their
// bit patterns, so -0.0 and 0.0, and NaNs of different payloads, differ.
class Fnv1a {
public:
    explicit Fnv1a(uint64_t start) : hash(start) {}
    void bytes(const void* data, std::size_t count)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (std::size_t k = 0; k < count; ++k) {
            hash ^= p[k];
            hash *= 0x100000001b3ull;
        }
    }
    // A string and its end, so that "ab" + "c" and "a" + "bc" differ.
    void text(const std::string& s) { bytes(s.c_str(), s.size() + 1); }
    void floats(const float* values, int count) { bytes(values, sizeof(float) * count); }
    uint64_t value() const { return hash; }

private:
    uint64_t hash;
};

}  // namespace

uint64_t componentDigest(const std::vector<BuildingComponent>& components, uint64_t previous)
{
    Fnv1a h(previous);
    for (const BuildingComponent& c : components) {
        h.text(c.symbol);
        h.text(c.texturedSymbol);
        h.text(c.texture);
        const unsigned char span = c.spanTexture;
        h.bytes(&span, 1);
        h.floats(c.position, 3);
        h.floats(c.size, 3);
        h.floats(c.rotation, 3);
        // A mesh by its content, so that another asset under the same name
        // differs; a box adds nothing, keeping the digests of before.
        if (const ComponentMesh* mesh = meshOf(c)) {
            h.text(mesh->name);
            h.bytes(&mesh->digest, sizeof mesh->digest);
        }
        // A roof's shape counts; a box adds nothing, so that the digests of
        // buildings made before roofs existed stay as they were.
        if (c.shape != SHAPE_BOX) {
            const unsigned char shape = c.shape;
            h.bytes(&shape, 1);
        }
        const int slots = c.attributes.size();
        h.bytes(&slots, sizeof slots);
        for (int k = 0; k < slots; ++k) {
            const float v = c.attributes[k];
            h.floats(&v, 1);
        }
    }
    return h.value();
}

std::string digestText(uint64_t digest)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

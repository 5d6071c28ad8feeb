#include "scene/digest.h"

#include "scene/component_mesh.h"

#include <cstdio>
#include <cstring>

namespace {

// FNV-1a over the bytes of each field, in field order. Floats go in as their
// bit patterns, so -0.0 and 0.0, and NaNs of different payloads, differ.
// Names go in as text and meshes by content: the same in every run.
class StableHash {
public:
    explicit StableHash(uint64_t start) : hash(start) {}
    void bytes(const void* data, std::size_t count)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (std::size_t k = 0; k < count; ++k) {
            hash ^= p[k];
            hash *= 0x100000001b3ull;
        }
    }
    // A name and its end, so that "ab" + "c" and "a" + "bc" differ.
    void name(Symbol s) { bytes(s.c_str(), s.str().size() + 1); }
    void floats(const float* values, int count) { bytes(values, sizeof(float) * count); }
    void flag(bool value)
    {
        const unsigned char byte = value;
        bytes(&byte, 1);
    }
    // Another asset under the same name differs.
    void mesh(const ComponentMesh& mesh)
    {
        bytes(mesh.name.c_str(), mesh.name.size() + 1);
        bytes(&mesh.digest, sizeof mesh.digest);
    }
    void shape(ComponentShape shape)
    {
        const unsigned char byte = shape;
        bytes(&byte, 1);
    }
    void slots(const AttributeSlots& slots)
    {
        const int count = slots.size();
        bytes(&count, sizeof count);
        for (int k = 0; k < count; ++k) {
            const float v = slots[k];
            floats(&v, 1);
        }
    }
    uint64_t value() const { return hash; }

private:
    uint64_t hash;
};

// Eight bytes a step, names by their numbers in this process: several times
// faster than StableHash, for a digest taken every frame.
class FrameHash {
public:
    void word(uint64_t w)
    {
        hash = (hash ^ w) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 29;
    }
    void name(Symbol s) { word(s.id()); }
    void floats(const float* values, int count)
    {
        for (int i = 0; i < count; i += 2) {
            uint32_t pair[2] = {0, 0};
            std::memcpy(pair, values + i, sizeof(float) * (count - i < 2 ? count - i : 2));
            word(uint64_t(pair[0]) << 32 | pair[1]);
        }
    }
    void flag(bool value) { word(value); }
    void mesh(const ComponentMesh& mesh) { word(mesh.digest); }
    void shape(ComponentShape shape) { word(shape); }
    void slots(const AttributeSlots&) {}  // learning slots show in no picture
    uint64_t value() const { return hash; }

private:
    uint64_t hash = 0x243F6A8885A308D3ull;
};

// Every field of the component, in the order that fixes the stable digests.
template <typename Hash>
void addComponent(Hash& h, const BuildingComponent& c)
{
    h.name(c.symbol);
    h.name(c.texturedSymbol);
    h.name(c.texture);
    h.flag(c.spanTexture);
    h.floats(c.position, 3);
    h.floats(c.size, 3);
    h.floats(c.rotation, 3);
    // A box adds nothing for its mesh or its shape, so that the digests of
    // buildings made before meshes and roofs existed stay as they were.
    if (const ComponentMesh* mesh = meshOf(c))
        h.mesh(*mesh);
    if (c.shape != SHAPE_BOX)
        h.shape(c.shape);
    h.slots(c.attributes);
}

}  // namespace

uint64_t componentDigest(const std::vector<BuildingComponent>& components, uint64_t previous)
{
    StableHash h(previous);
    for (const BuildingComponent& c : components)
        addComponent(h, c);
    return h.value();
}

uint64_t buildingsDigest(const std::vector<Building>& buildings)
{
    FrameHash h;
    h.word(buildings.size());
    for (const Building& b : buildings) {
        h.word(b.components.size());
        h.floats(b.bounds, 6);
        for (const BuildingComponent& c : b.components)
            addComponent(h, c);
    }
    return h.value();
}

std::string digestText(uint64_t digest)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

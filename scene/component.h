// Shapes of a derivation and the buildings they make.
//
// Scope convention shared by the operations, the graphics-card path and the
// renderer: a point p of the box (0 <= p <= size per axis) lies in the world at
// Rz(rotation.z) * Ry(rotation.y) * Rx(rotation.x) * (position + p), angles in
// degrees, counter-clockwise, y up. The rotation acts about the world origin,
// so an operation that turns a box must re-express its position to keep it.
#pragma once

#include "scene/symbol.h"
#include "base/outline.h"
#include "grammar/attribute_sites.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Texture images: read from TEXTURE_FOLDER in the working directory by the
// renderer and the exporters alike.
constexpr const char* DEFAULT_TEXTURE = "brick.bmp";  // for components with no texture name
constexpr const char* TEXTURE_FOLDER = "textures/";

// The learning slots of one component: either none (made while learning was
// off) or ATTRIBUTE_SLOTS of them. Copies share one block of values until
// one of them records a draw, so that the derivation, which copies a
// component for every successor, copies a pointer where no draw was made.
// Slots where nothing was drawn share one block that is never counted or
// freed, so components made on several threads may share it; the count of a
// block that holds a draw is not atomic: its sharers stay on one thread
// (the lot that made them) until it is done.
class AttributeSlots {
public:
    AttributeSlots() = default;
    explicit AttributeSlots(bool withSlots);
    AttributeSlots(const AttributeSlots& other) noexcept : block(other.block) { share(); }
    AttributeSlots(AttributeSlots&& other) noexcept : block(other.block) { other.block = nullptr; }
    AttributeSlots& operator=(const AttributeSlots& other) noexcept
    {
        if (block != other.block) {
            release();
            block = other.block;
            share();
        }
        return *this;
    }
    AttributeSlots& operator=(AttributeSlots&& other) noexcept
    {
        if (this != &other) {
            release();
            block = other.block;
            other.block = nullptr;
        }
        return *this;
    }
    ~AttributeSlots() { release(); }

    int size() const { return block ? ATTRIBUTE_SLOTS : 0; }
    bool empty() const { return !block; }
    bool has(int index) const { return index >= 0 && index < size(); }
    // No such slot, or its site was never drawn: within 0.00001 of MISSING_ATTRIBUTE.
    bool missing(int index) const;
    float operator[](int index) const { return block->values[index]; }
    // A slot to write: these slots stop sharing first. The reference is good
    // until they are next copied or assigned.
    float& operator[](int index);
    // The values as the decision rules read them; good while these slots are unchanged.
    operator SlotValues() const { return {block ? block->values : nullptr, size()}; }

private:
    struct Block {
        int sharers;
        float values[ATTRIBUTE_SLOTS];
    };
    static Block missingBlock;  // every value MISSING_ATTRIBUTE; its sharers are not counted
    void share()
    {
        if (block && block != &missingBlock)
            ++block->sharers;
    }
    void release()
    {
        if (block && block != &missingBlock && --block->sharers == 0)
            delete block;
        block = nullptr;
    }

    Block* block = nullptr;  // null: no slots
};

// What a component's box holds: the box itself, or a roof that fills it
// (eaves on the bottom face, ridge or apex at the top). A roof's mesh follows
// from its box alone (scene/box_geometry.h).
enum ComponentShape : unsigned char {
    SHAPE_BOX = 0,
    SHAPE_GABLE_ROOF,    // ridge along x at the middle of z
    SHAPE_HIP_ROOF,      // ridge along the longer side, all four slopes at one angle
    SHAPE_SHED_ROOF,     // one slope, high at z = 0
    SHAPE_PYRAMID_ROOF,  // apex over the middle
};

// The outline a shape stands on: a footprint's polygons in the frame of the
// shape's box, x and z measured from its corner (position) in its plane
// y = 0, rings turned as base/outline.h says. Shared, never changed once
// made: components copy a pointer.
struct ShapeOutline {
    std::vector<OutlinePolygon> polygons;
    double area = 0;  // seen from above, holes taken out
    // Ids of the meshes made of it (scene/outline_mesh.h): extruded, top,
    // bottom; 0 until first asked for. Equal meshes get equal ids, so
    // threads that race to make one store the same.
    mutable std::atomic<uint32_t> meshes[3] = {};

    ShapeOutline() = default;
    explicit ShapeOutline(std::vector<OutlinePolygon> polygons)
        : polygons(std::move(polygons)), area(outlineArea(this->polygons)) {}
};

struct BuildingComponent {
    Symbol symbol;             // grammar symbol; "terminal" and "finished" come from the engine
    Symbol texturedSymbol;     // the symbol that Texture renamed "terminal"; empty before
    float position[3] = {0, 0, 0};  // origin corner, in the frame turned by rotation
    float size[3] = {0, 0, 0};      // extent along the box's own axes; 0 gives a flat face
    float rotation[3] = {0, 0, 0};  // degrees about x, y, z
    Symbol texture;            // image name under textures/; empty means "brick.bmp"
    bool spanTexture = true;   // spread the texture over the whole building
    uint32_t mesh = 0;         // its mesh in place of the box (scene/component_mesh.h); 0: the box
    AttributeSlots attributes; // learning slots, sized at construction
    ComponentShape shape = SHAPE_BOX;  // set by Roof; splits make boxes, other operations keep it
    int splitIndex = 0;        // Scope.index: its place among the parts of the split that made it
    int splitCount = 1;        // Scope.count: how many parts that split made; 1 before any split
    std::shared_ptr<const ShapeOutline> outline;  // a footprint lot's outline, kept while the box keeps
                                                  // its x and z extent; null for a plain box. With a mesh
                                                  // (Extrude's) the shape is the outline extruded
    uint32_t made = 0;         // its number among the shapes of its derivation, while the grammar
                               // asks occluded() (engine/occlusion.h); 0: none
    uint32_t arguments = 0;    // where the values of the call that named it start in its
                               // derivation's call values (engine/derivation.h); 0: no call

    // With learning slots, or none (as components made while learning is off).
    BuildingComponent() = default;
    explicit BuildingComponent(bool withSlots) : attributes(withSlots) {}
};

// True when position, size, rotation and the far corner (position + size)
// are all finite numbers. Grammars can make others (1 / 0, 0 / 0, overflow);
// such a component has no place in the world, so bounds, drawing and exports
// leave it out.
bool isFinite(const BuildingComponent& component);

// The axiom of a derivation: symbol "lot", size (20, 0, 20) at the given
// position, with learning slots when withSlots (the deriving state's
// learningEnabled).
BuildingComponent makeLot(float x, float y, float z, bool withSlots);
// With slots while the default state's learning is on (engine/engine_state.h).
BuildingComponent makeLot(float x, float y, float z);

struct Footprint;

struct Building {
    std::vector<BuildingComponent> components;  // in the order the derivation finished them
    float bounds[6];                            // min x, y, z, then max x, y, z of the
                                                // finite components; finite whatever they hold
    int lot[2] = {-1, -1};  // grid indices along x and z of its city lot; -1 for a lone building;
                            // (number, 0) for a footprint's lot
    std::shared_ptr<const Footprint> footprint;  // the outline its lot stands on (footprints/footprint.h);
                                                 // null but for a lot of a footprint file
    std::vector<BuildingComponent> masses;       // the boxes Comp took apart, when the derivation
                                                 // kept them (DerivationState::keepMasses); else empty

    explicit Building(std::vector<BuildingComponent> list);
    void computeBounds();
};

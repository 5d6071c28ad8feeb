#include "export/mesh.h"

#include "scene/component_frame.h"
#include "scene/mesh_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

// Both triangles (0, 1, 2) and (0, 2, 3) of a quad in float world
// coordinates cover some area.
bool hasArea(const float corners[4][3])
{
    auto twiceArea = [&](int a, int b, int c) {
        double u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = double(corners[b][k]) - corners[a][k];
            v[k] = double(corners[c][k]) - corners[a][k];
        }
        const double x = u[1] * v[2] - u[2] * v[1];
        const double y = u[2] * v[0] - u[0] * v[2];
        const double z = u[0] * v[1] - u[1] * v[0];
        return x * x + y * y + z * z;
    };
    // A box's face is a parallelogram, both halves or neither with area; a
    // roof's triangle has its last corner twice, and one half.
    return twiceArea(0, 1, 2) > 0 || twiceArea(0, 2, 3) > 0;
}

MeshPrimitive& primitiveFor(SymbolMesh& symbol, Symbol texture, bool doubleSided,
                            int faceVertices = 4)
{
    for (MeshPrimitive& primitive : symbol.primitives)
        if (primitive.texture == texture && primitive.doubleSided == doubleSided
            && primitive.faceVertices == faceVertices)
            return primitive;
    symbol.primitives.emplace_back();
    symbol.primitives.back().texture = texture;
    symbol.primitives.back().doubleSided = doubleSided;
    symbol.primitives.back().faceVertices = faceVertices;
    return symbol.primitives.back();
}

// Made before any thread: lots' meshes are made on several threads, which
// compare names by number and never look them up.
const Symbol DEFAULT_TEXTURE_NAME(DEFAULT_TEXTURE);

Symbol textureName(Symbol texture)
{
    return texture.empty() ? DEFAULT_TEXTURE_NAME : texture;
}

// The one face a component flat along exactly one axis is exported as (top,
// front or right in boxVertices' order: the face whose normal is that
// axis's +1), or -1 for a box, a line or a point.
int flatFace(const BuildingComponent& c)
{
    if (c.shape != SHAPE_BOX)
        return -1;  // a roof keeps its faces whatever its height
    static const int POSITIVE_FACE[3] = {5, 1, 3};
    int flatAxis = -1;
    for (int k = 0; k < 3; ++k)
        if (c.size[k] == 0) {
            if (flatAxis >= 0)
                return -1;
            flatAxis = k;
        }
    return flatAxis < 0 ? -1 : POSITIVE_FACE[flatAxis];
}

// A face's corners in the world, whatever their order, to find faces that
// lie exactly on one another.
using FacePlace = std::array<std::array<float, 3>, FACE_VERTICES>;

// A box's face: where it lies, and its normal.
struct PlacedFace {
    FacePlace place;
    std::array<float, 3> normal;

    bool operator<(const PlacedFace& other) const { return place < other.place; }
};

// Appends count values: a range insert of a few floats costs several times the copy.
void append(std::vector<float>& values, const float* from, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k)
        values.push_back(from[k]);
}

FacePlace placeOf(const float corners[FACE_VERTICES][3])
{
    FacePlace place;
    for (int v = 0; v < FACE_VERTICES; ++v)
        for (int k = 0; k < 3; ++k)
            place[v][k] = corners[v][k] + 0.0f;  // -0 and 0 are one place
    std::sort(place.begin(), place.end());
    return place;
}

// Calls visit(face, corners, normal) for each face of component c with
// area, in the world: all six of a box, the one face of a flat component.
template <typename Visit>
void forEachFace(const BuildingComponent& c, const BoxVertex box[BOX_VERTICES], Visit visit)
{
    const ComponentFrame frame(c);
    const int onlyFace = flatFace(c);
    for (int face = 0; face < BOX_FACES; ++face) {
        if (onlyFace >= 0 && face != onlyFace)
            continue;
        const BoxVertex* corner = box + face * FACE_VERTICES;
        float corners[FACE_VERTICES][3];
        for (int v = 0; v < FACE_VERTICES; ++v)
            frame.toWorld(corner[v].position, corners[v]);
        if (!hasArea(corners))
            continue;
        float normal[3];
        frame.turn(corner[0].normal, normal);
        visit(face, corners, normal);
    }
}

}  // namespace

namespace {

// The fitted mesh's triangles at their places, as the window draws them.
void placeMesh(const BuildingComponent& c, const ComponentMesh& source, std::size_t id, SymbolMesh& symbol)
{
    MeshGeometry geometry;
    meshGeometry(c, source, geometry);
    const ComponentFrame frame(c);
    for (const MeshDrawPart& part : geometry.parts) {
        MeshPrimitive& primitive = primitiveFor(symbol, textureName(part.texture), false, 3);
        for (std::size_t v = part.first; v < part.first + part.count; ++v) {
            float world[3], normal[3];
            frame.toWorld(geometry.vertices[v].position, world);
            frame.turn(geometry.vertices[v].normal, normal);
            append(primitive.positions, world, 3);
            append(primitive.normals, normal, 3);
            append(primitive.texCoords, geometry.vertices[v].texCoord, 2);
            primitive.componentIds.push_back(static_cast<float>(id));
        }
    }
}

MeshInstance instanceOf(const BuildingComponent& c, const ComponentMesh& source, uint32_t mesh, std::size_t id)
{
    MeshInstance instance{};
    instance.mesh = mesh;
    instance.texture = textureName(c.texture);
    instance.component = id;
    const MeshFit fit = meshFit(c, source);
    const ComponentFrame frame(c);
    double origin[3];
    for (int k = 0; k < 3; ++k)
        origin[k] = double(c.position[k]) + double(fit.offset[k]);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            instance.matrix[column * 4 + row] = frame.matrix[row][column] * double(fit.scale[column]);
    for (int row = 0; row < 3; ++row)
        instance.matrix[12 + row] =
            frame.matrix[row][0] * origin[0] + frame.matrix[row][1] * origin[1] + frame.matrix[row][2] * origin[2];
    instance.matrix[3] = instance.matrix[7] = instance.matrix[11] = 0;
    instance.matrix[15] = 1;
    return instance;
}

}  // namespace

std::size_t LotMesh::quadCount() const
{
    std::size_t quads = 0;
    for (const SymbolMesh& symbol : symbols)
        for (const MeshPrimitive& primitive : symbol.primitives)
            quads += primitive.quadCount();
    return quads;
}

Symbol exportSymbol(const BuildingComponent& component)
{
    return component.texturedSymbol.empty() ? component.symbol : component.texturedSymbol;
}

LotMesh buildLotMesh(const Building& building, bool placeMeshes)
{
    LotMesh mesh;
    mesh.lot[0] = building.lot[0];
    mesh.lot[1] = building.lot[1];

    // The faces of the boxes, by place: a flat component lying exactly on
    // the face of a box that faces the other way (the top of a mass under a
    // flat roof) is hidden by that box whatever the view, and would be the
    // second face in one place that the single face of flat components
    // avoids. It is left out.
    // Sorted by place, found by halving: a map's nodes cost a city more than its faces.
    std::vector<PlacedFace> boxFaces;
    for (const BuildingComponent& c : building.components) {
        if (!isFinite(c) || flatFace(c) >= 0 || c.mesh != NO_MESH)
            continue;
        BoxVertex box[BOX_VERTICES];
        boxVertices(c, building.bounds, box);
        forEachFace(c, box, [&](int, const float corners[FACE_VERTICES][3], const float normal[3]) {
            boxFaces.push_back({placeOf(corners), {normal[0], normal[1], normal[2]}});
        });
    }
    std::sort(boxFaces.begin(), boxFaces.end());
    auto liesOnABox = [&](const float corners[FACE_VERTICES][3], const float normal[3]) {
        const PlacedFace face{placeOf(corners), {}};
        const auto [first, last] = std::equal_range(boxFaces.begin(), boxFaces.end(), face);
        for (auto other = first; other != last; ++other)
            if (normal[0] * other->normal[0] + normal[1] * other->normal[1] + normal[2] * other->normal[2] < -0.999f)
                return true;
        return false;
    };

    std::map<uint32_t, std::size_t> symbolIndex;  // by Symbol::id
    for (std::size_t id = 0; id < building.components.size(); ++id) {
        const BuildingComponent& c = building.components[id];
        if (!isFinite(c)) {
            ++mesh.notFinite;  // no place in the world, and no number a file can hold
            continue;
        }
        ++mesh.componentCount;
        auto [entry, added] = symbolIndex.emplace(exportSymbol(c).id(), mesh.symbols.size());
        if (added) {
            mesh.symbols.emplace_back();
            mesh.symbols.back().symbol = exportSymbol(c);
        }
        SymbolMesh& symbol = mesh.symbols[entry->second];
        symbol.componentCount++;
        if (const ComponentMesh* carried = meshOf(c)) {
            if (placeMeshes)
                placeMesh(c, *carried, id, symbol);
            else
                symbol.instances.push_back(instanceOf(c, *carried, c.mesh, id));
            continue;
        }

        BoxVertex box[BOX_VERTICES];
        boxVertices(c, building.bounds, box);
        const bool flat = flatFace(c) >= 0;
        MeshPrimitive* primitive = nullptr;  // found on the first face with area
        forEachFace(c, box, [&](int face, const float corners[FACE_VERTICES][3], const float normal[3]) {
            if (flat && liesOnABox(corners, normal))
                return;
            if (!primitive)
                primitive = &primitiveFor(symbol, textureName(c.texture), flat);
            const BoxVertex* corner = box + face * FACE_VERTICES;
            for (int v = 0; v < FACE_VERTICES; ++v) {
                append(primitive->positions, corners[v], 3);
                append(primitive->normals, normal, 3);
                append(primitive->texCoords, corner[v].texCoord, 2);
                primitive->componentIds.push_back(static_cast<float>(id));
            }
        });
    }
    return mesh;
}

std::string lotName(const int lot[2])
{
    if (lot[0] < 0)
        return "building";
    return "lot_" + std::to_string(lot[0]) + "_" + std::to_string(lot[1]);
}

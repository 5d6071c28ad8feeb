#include "export/mesh.h"

#include <cmath>
#include <map>

namespace {

// sin and cos of an angle in degrees; exact at whole multiples of 90, where
// the library's values leave crumbs like 6e-17 in the coordinates.
void sinCos(float degrees, double& s, double& c)
{
    const double turned = std::fmod(static_cast<double>(degrees), 360.0);
    const double quarters = turned / 90.0;
    if (quarters == std::floor(quarters)) {
        static const double SIN[4] = {0, 1, 0, -1};
        const int q = (static_cast<int>(quarters) % 4 + 4) % 4;
        s = SIN[q];
        c = SIN[(q + 1) % 4];
        return;
    }
    const double radians = turned * (M_PI / 180.0);
    s = std::sin(radians);
    c = std::cos(radians);
}

void multiply(const double a[3][3], const double b[3][3], double out[3][3])
{
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            out[r][k] = a[r][0] * b[0][k] + a[r][1] * b[1][k] + a[r][2] * b[2][k];
}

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
    return twiceArea(0, 1, 2) > 0 && twiceArea(0, 2, 3) > 0;
}

MeshPrimitive& primitiveFor(SymbolMesh& symbol, const std::string& texture)
{
    for (MeshPrimitive& primitive : symbol.primitives)
        if (primitive.texture == texture)
            return primitive;
    symbol.primitives.emplace_back();
    symbol.primitives.back().texture = texture;
    return symbol.primitives.back();
}

}  // namespace

ComponentFrame::ComponentFrame(const BuildingComponent& c)
{
    double sx, cx, sy, cy, sz, cz;
    sinCos(c.rotation[0], sx, cx);
    sinCos(c.rotation[1], sy, cy);
    sinCos(c.rotation[2], sz, cz);
    const double rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const double ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    const double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    double zy[3][3];
    multiply(rz, ry, zy);
    multiply(zy, rx, matrix);
    for (int k = 0; k < 3; ++k)
        origin[k] = c.position[k];
}

void ComponentFrame::toWorld(const float local[3], float world[3]) const
{
    const double p[3] = {origin[0] + local[0], origin[1] + local[1], origin[2] + local[2]};
    for (int r = 0; r < 3; ++r)
        world[r] = static_cast<float>(matrix[r][0] * p[0] + matrix[r][1] * p[1] + matrix[r][2] * p[2]);
}

void ComponentFrame::turn(const float d[3], float world[3]) const
{
    for (int r = 0; r < 3; ++r)
        world[r] = static_cast<float>(matrix[r][0] * d[0] + matrix[r][1] * d[1] + matrix[r][2] * d[2]);
}

std::size_t LotMesh::quadCount() const
{
    std::size_t quads = 0;
    for (const SymbolMesh& symbol : symbols)
        for (const MeshPrimitive& primitive : symbol.primitives)
            quads += primitive.quadCount();
    return quads;
}

const std::string& exportSymbol(const BuildingComponent& component)
{
    return (component.texturedSymbol.empty() ? component.symbol : component.texturedSymbol).str();
}

LotMesh buildLotMesh(const Building& building)
{
    LotMesh mesh;
    mesh.lot[0] = building.lot[0];
    mesh.lot[1] = building.lot[1];

    std::map<std::string, std::size_t> symbolIndex;
    for (std::size_t id = 0; id < building.components.size(); ++id) {
        const BuildingComponent& c = building.components[id];
        if (!isFinite(c)) {
            ++mesh.notFinite;  // no place in the world, and no number a file can hold
            continue;
        }
        ++mesh.componentCount;
        auto [entry, added] = symbolIndex.emplace(exportSymbol(c), mesh.symbols.size());
        if (added) {
            mesh.symbols.emplace_back();
            mesh.symbols.back().symbol = exportSymbol(c);
        }
        SymbolMesh& symbol = mesh.symbols[entry->second];
        symbol.componentCount++;

        BoxVertex box[BOX_VERTICES];
        boxVertices(c, building.bounds, box);
        const ComponentFrame frame(c);
        MeshPrimitive* primitive = nullptr;  // found on the first face with area
        for (int face = 0; face < BOX_FACES; ++face) {
            const BoxVertex* corner = box + face * FACE_VERTICES;
            float corners[FACE_VERTICES][3];
            for (int v = 0; v < FACE_VERTICES; ++v)
                frame.toWorld(corner[v].position, corners[v]);
            if (!hasArea(corners))
                continue;
            if (!primitive)
                primitive = &primitiveFor(symbol, c.texture.empty() ? DEFAULT_TEXTURE : c.texture.str());
            float normal[3];
            frame.turn(corner[0].normal, normal);
            for (int v = 0; v < FACE_VERTICES; ++v) {
                primitive->positions.insert(primitive->positions.end(), corners[v], corners[v] + 3);
                primitive->normals.insert(primitive->normals.end(), normal, normal + 3);
                primitive->texCoords.insert(primitive->texCoords.end(), corner[v].texCoord,
                                            corner[v].texCoord + 2);
                primitive->componentIds.push_back(static_cast<float>(id));
            }
        }
    }
    return mesh;
}

std::string lotName(const int lot[2])
{
    if (lot[0] < 0)
        return "building";
    return "lot_" + std::to_string(lot[0]) + "_" + std::to_string(lot[1]);
}

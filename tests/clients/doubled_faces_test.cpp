// No exported file holds two faces in the same place with opposite normals:
// a renderer that does not cull back faces may hit the inward one and shade
// it dark. The faces are read back from what `marrowick generate` writes
// (.glb triangles, .obj quads) and compared as regions of their planes, so
// the check holds whatever the diagonals the writer cuts quads along.
//
// Two faces are in the same place when each is covered whole by faces of
// the opposite side in its plane and they overlap. Faces that merely touch
// are not: a sill's back lies on the wall behind it, covered by the wall,
// but the wall reaches beyond the sill.
#include "tests/temp_file.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Point = std::array<double, 3>;
using Polygon = std::vector<Point>;  // convex, counter-clockwise seen from its front

std::vector<Polygon> readGlb(const std::string& path)
{
    tinygltf::TinyGLTF gltf;
    tinygltf::Model model;
    std::string error, warning;
    EXPECT_TRUE(gltf.LoadBinaryFromFile(&model, &error, &warning, path)) << error;
    auto data = [&](int accessor) {
        const tinygltf::Accessor& a = model.accessors[accessor];
        const tinygltf::BufferView& view = model.bufferViews[a.bufferView];
        return model.buffers[view.buffer].data.data() + view.byteOffset + a.byteOffset;
    };
    std::vector<Polygon> faces;
    // Meshes drawn once (assets, outlines) are placed by their nodes'
    // matrices (column-major), from the scene's roots down.
    using Matrix = std::array<double, 16>;
    auto visit = [&](auto& self, int index, const Matrix& parent) -> void {
        const tinygltf::Node& node = model.nodes[index];
        EXPECT_TRUE(node.translation.empty() && node.rotation.empty() && node.scale.empty());
        Matrix own = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, m{};
        if (node.matrix.size() == 16)
            std::copy(node.matrix.begin(), node.matrix.end(), own.begin());
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    m[c * 4 + r] += parent[k * 4 + r] * own[c * 4 + k];
        for (int child : node.children)
            self(self, child, m);
        if (node.mesh < 0)
            return;
        for (const tinygltf::Primitive& primitive : model.meshes[node.mesh].primitives) {
            EXPECT_EQ(primitive.mode, TINYGLTF_MODE_TRIANGLES);
            const float* positions = reinterpret_cast<const float*>(data(primitive.attributes.at("POSITION")));
            const uint32_t* indices = reinterpret_cast<const uint32_t*>(data(primitive.indices));
            const std::size_t count = model.accessors[primitive.indices].count;
            for (std::size_t i = 0; i + 2 < count; i += 3) {
                Polygon triangle;
                for (int corner = 0; corner < 3; ++corner) {
                    const float* p = positions + indices[i + corner] * 3;
                    Point world;
                    for (int r = 0; r < 3; ++r)
                        world[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
                    triangle.push_back(world);
                }
                faces.push_back(triangle);
            }
        }
    };
    const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const tinygltf::Scene& scene : model.scenes)
        for (int root : scene.nodes)
            visit(visit, root, identity);
    return faces;
}

std::vector<Polygon> readObj(const std::string& path)
{
    std::istringstream text(fileText(path));
    std::vector<Point> vertices;
    std::vector<Polygon> faces;
    std::string line;
    while (std::getline(text, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "v") {
            Point p;
            words >> p[0] >> p[1] >> p[2];
            vertices.push_back(p);
        } else if (word == "f") {
            Polygon face;
            std::string corner;
            while (words >> corner)
                face.push_back(vertices.at(std::stoul(corner) - 1));
            faces.push_back(face);
        }
    }
    return faces;
}

Point cross(const Point& u, const Point& v)
{
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// A face in its plane's own two coordinates, counter-clockwise seen from
// the side the plane's canonical normal points to.
struct FlatFace {
    std::vector<std::array<double, 2>> corners;
    double area = 0;
    bool front = true;  // the face's normal is the plane's, not its opposite
    double low[2], high[2];
};

double signedArea(const std::vector<std::array<double, 2>>& polygon)
{
    double twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        twice += a[0] * b[1] - a[1] * b[0];
    }
    return twice / 2;
}

using Flat = std::vector<std::array<double, 2>>;  // a convex polygon in the plane

// The part of convex polygon p left of the line from a to b (or right).
Flat halfPlane(const Flat& p, const std::array<double, 2>& a, const std::array<double, 2>& b, bool left)
{
    auto side = [&](const std::array<double, 2>& q) {
        const double s = (b[0] - a[0]) * (q[1] - a[1]) - (b[1] - a[1]) * (q[0] - a[0]);
        return left ? s : -s;
    };
    Flat kept;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& q = p[i];
        const auto& r = p[(i + 1) % p.size()];
        const double sq = side(q), sr = side(r);
        if (sq >= 0)
            kept.push_back(q);
        if ((sq >= 0) != (sr >= 0)) {
            const double t = sq / (sq - sr);
            kept.push_back({q[0] + t * (r[0] - q[0]), q[1] + t * (r[1] - q[1])});
        }
    }
    return kept;
}

// Convex p without convex counter-clockwise g: the pieces of p outside
// each edge of g and inside the edges before it.
std::vector<Flat> without(const Flat& p, const Flat& g)
{
    std::vector<Flat> pieces;
    Flat rest = p;
    for (std::size_t e = 0; e < g.size() && !rest.empty(); ++e) {
        const auto& a = g[e];
        const auto& b = g[(e + 1) % g.size()];
        Flat outside = halfPlane(rest, a, b, false);
        if (std::abs(signedArea(outside)) > 0)
            pieces.push_back(std::move(outside));
        rest = halfPlane(rest, a, b, true);
    }
    return pieces;
}

Flat intersection(Flat p, const Flat& g)
{
    for (std::size_t e = 0; e < g.size() && !p.empty(); ++e)
        p = halfPlane(p, g[e], g[(e + 1) % g.size()], true);
    return p;
}

// Pairs of faces in the same place with opposite normals.
struct Doubled {
    std::size_t pairs = 0;
    Point example{};
};

Doubled doubledFaces(const std::vector<Polygon>& polygons)
{
    // Faces by plane: the normal made to point into the half-space of its
    // first clearly non-zero coordinate, and the plane's distance from the
    // origin, rounded so that float corners of one plane meet.
    using PlaneKey = std::array<long, 4>;
    std::map<PlaneKey, std::vector<FlatFace>> planes;
    std::map<PlaneKey, Point> anyCorner;
    for (const Polygon& polygon : polygons) {
        Point normal{0, 0, 0};
        for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
            Point u, v;
            for (int k = 0; k < 3; ++k) {
                u[k] = polygon[i][k] - polygon[0][k];
                v[k] = polygon[i + 1][k] - polygon[0][k];
            }
            const Point n = cross(u, v);
            for (int k = 0; k < 3; ++k)
                normal[k] += n[k];
        }
        const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (!(length > 1e-9))
            continue;  // no area: nothing to hit
        bool front = true;
        for (int k = 0; k < 3; ++k) {
            normal[k] /= length;
            if (std::abs(normal[k]) > 1e-6) {
                front = normal[k] > 0;
                break;
            }
        }
        if (!front)
            for (double& n : normal)
                n = -n;
        const double distance = normal[0] * polygon[0][0] + normal[1] * polygon[0][1] + normal[2] * polygon[0][2];
        const PlaneKey key = {std::lround(normal[0] * 1e4), std::lround(normal[1] * 1e4),
                              std::lround(normal[2] * 1e4), std::lround(distance * 1e3)};

        // Two coordinates: the axes other than the normal's largest, in the
        // order that keeps counter-clockwise seen from the normal's side.
        int drop = 0;
        for (int k = 1; k < 3; ++k)
            if (std::abs(normal[k]) > std::abs(normal[drop]))
                drop = k;
        const int u = (drop + 1) % 3, v = (drop + 2) % 3;
        FlatFace face;
        face.front = front;
        for (const Point& p : polygon)
            face.corners.push_back({p[u], p[v]});
        if (normal[drop] < 0)
            for (auto& c : face.corners)
                std::swap(c[0], c[1]);
        if (!front)  // wound the other way round seen from the plane's side
            std::reverse(face.corners.begin(), face.corners.end());
        face.area = signedArea(face.corners);
        if (!(face.area > 1e-9))
            continue;
        for (int k = 0; k < 2; ++k) {
            face.low[k] = face.high[k] = face.corners[0][k];
            for (const auto& c : face.corners) {
                face.low[k] = std::min(face.low[k], c[k]);
                face.high[k] = std::max(face.high[k], c[k]);
            }
        }
        planes[key].push_back(std::move(face));
        anyCorner[key] = polygon[0];
    }

    Doubled found;
    for (auto& [key, faces] : planes) {
        // Faces by a grid of 1-unit cells over their boxes.
        std::map<std::pair<long, long>, std::vector<std::size_t>> cells;
        auto cellsOf = [](const FlatFace& face, auto visit) {
            for (long x = std::lround(std::floor(face.low[0])); x <= std::lround(std::floor(face.high[0])); ++x)
                for (long y = std::lround(std::floor(face.low[1])); y <= std::lround(std::floor(face.high[1])); ++y)
                    visit(std::make_pair(x, y));
        };
        bool bothSides[2] = {false, false};
        for (std::size_t f = 0; f < faces.size(); ++f) {
            bothSides[faces[f].front] = true;
            cellsOf(faces[f], [&](const std::pair<long, long>& cell) { cells[cell].push_back(f); });
        }
        if (!bothSides[0] || !bothSides[1])
            continue;
        // The faces of the other side that share a cell with face f.
        auto others = [&](std::size_t f) {
            std::set<std::size_t> found;
            cellsOf(faces[f], [&](const std::pair<long, long>& cell) {
                for (std::size_t g : cells[cell])
                    if (faces[g].front != faces[f].front)
                        found.insert(g);
            });
            return found;
        };
        // Faces of which faces of the other side leave nothing uncovered.
        std::vector<char> covered(faces.size(), 0);
        for (std::size_t f = 0; f < faces.size(); ++f) {
            std::vector<Flat> uncovered{faces[f].corners};
            for (std::size_t g : others(f)) {
                std::vector<Flat> left;
                for (const Flat& piece : uncovered)
                    for (Flat& rest : without(piece, faces[g].corners))
                        left.push_back(std::move(rest));
                uncovered = std::move(left);
            }
            double area = 0;
            for (const Flat& piece : uncovered)
                area += std::abs(signedArea(piece));
            covered[f] = area < 1e-6 * faces[f].area;
        }
        // Two covered faces of opposite sides that overlap.
        for (std::size_t f = 0; f < faces.size(); ++f) {
            if (!covered[f] || !faces[f].front)
                continue;
            for (std::size_t g : others(f))
                if (covered[g] &&
                    std::abs(signedArea(intersection(faces[f].corners, faces[g].corners))) > 1e-6 * faces[f].area &&
                    found.pairs++ == 0)
                    found.example = anyCorner[key];
        }
    }
    return found;
}

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// A city's name and what generate makes it from.
struct City {
    const char* name;
    const char* arguments;
    friend void PrintTo(const City& city, std::ostream* out) { *out << city.name; }
};

class DoubledFacesTest : public testing::TestWithParam<City> {};

TEST_P(DoubledFacesTest, NoFaceLiesOnAnotherFacingAway)
{
    TempFolder folder;
    for (const char* name : {"city.glb", "city.obj"}) {
        const std::string path = folder / name;
        const std::string command = std::string(MARROWICK_PROGRAM) + " generate --seed 11 -o " + quoted(path) +
                                    " " + GetParam().arguments + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<Polygon> faces = std::string(name) == "city.glb" ? readGlb(path) : readObj(path);
        ASSERT_GT(faces.size(), 100u) << name;
        const Doubled doubled = doubledFaces(faces);
        EXPECT_EQ(doubled.pairs, 0u) << name << ": for example in the plane through (" << doubled.example[0]
                                     << ", " << doubled.example[1] << ", " << doubled.example[2] << ")";
    }
}

// The footprints: L, U and courtyard outlines, walls in every direction.
INSTANTIATE_TEST_SUITE_P(
    SampleGrammars, DoubledFacesTest,
    testing::Values(City{"townhouse", "--city grammars/townhouse.grammar"},
                    City{"example", "--city grammars/example.grammar"},
                    City{"facade", "--city grammars/facade.grammar"},
                    City{"footprints", "--lots tests/fixtures/footprints/shapes.geojson tests/fixtures/footprint_walls.grammar"}),
    [](const testing::TestParamInfo<City>& info) { return std::string(info.param.name); });

}  // namespace

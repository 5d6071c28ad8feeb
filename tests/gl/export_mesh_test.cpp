// The exported mesh is what the window draws: the vertices and texture
// coordinates of the renderer's immediate path (the reference that the
// buffered path matches pixel for pixel), captured in GL's feedback mode,
// against the export's mesh of the same building, face by face.
#include "export/mesh.h"

#include "engine/derivation.h"
#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "session/view_state.h"
#include "session/grammar_file.h"
#include "render/scene.h"
#include "session/frame.h"

#include "tests/gl/gl_context.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// An orthographic box of +-EXTENT on every axis onto a VIEWPORT-square
// viewport: a window coordinate maps back to the world exactly enough.
constexpr double EXTENT = 256;
constexpr int VIEWPORT = 8192;
constexpr int FEEDBACK_VALUES = 11;  // GL_3D_COLOR_TEXTURE: x, y, z, colour (4), texture (4)

// One corner: world position and texture coordinate.
using Corner = std::array<double, 5>;
using Face = std::vector<Corner>;

bool hasArea(const Face& face)
{
    for (std::size_t b = 1; b + 1 < face.size(); ++b) {
        double u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = face[b][k] - face[0][k];
            v[k] = face[b + 1][k] - face[0][k];
        }
        const double cross = std::hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                        u[0] * v[1] - u[1] * v[0]);
        if (cross > 1e-6)
            return true;
    }
    return false;
}

// The faces the renderer draws for the components, as one building, with
// the outlines off and nothing culled; those without area are dropped.
std::vector<Face> drawnFaces(const std::vector<BuildingComponent>& components)
{
    // Six faces of two polygons at most, each a token, a count and its corners.
    std::vector<GLfloat> buffer(components.size() * 6 * 2 * (2 + 4 * FEEDBACK_VALUES));
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);

    glViewport(0, 0, VIEWPORT, VIEWPORT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-EXTENT, EXTENT, -EXTENT, EXTENT, -EXTENT, EXTENT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    linesOn = false;
    drawComponentList(components, sessionRenderSettings());
    const GLint values = glRenderMode(GL_RENDER);
    if (culling)
        glEnable(GL_CULL_FACE);
    EXPECT_GT(values, 0) << "the feedback buffer overflowed";

    std::vector<Face> polygons;
    for (GLint i = 0; i < values;) {
        const GLfloat token = buffer[i++];
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const int count = static_cast<int>(buffer[i++]);
        Face polygon;
        for (int v = 0; v < count; ++v, i += FEEDBACK_VALUES) {
            const GLfloat* f = &buffer[i];
            polygon.push_back({(f[0] * 2.0 / VIEWPORT - 1) * EXTENT, (f[1] * 2.0 / VIEWPORT - 1) * EXTENT,
                               -(f[2] * 2.0 - 1) * EXTENT, f[7], f[8]});
        }
        polygons.push_back(polygon);
    }

    // GL may hand a quad back as two triangles, cut along either diagonal:
    // the quad is then the four corners of the pair.
    std::vector<Face> faces;
    const bool triangles = !polygons.empty() && polygons[0].size() == 3;
    for (std::size_t p = 0; p < polygons.size(); p += triangles ? 2 : 1) {
        Face face = polygons[p];
        bool area = hasArea(face);
        if (triangles && p + 1 < polygons.size()) {
            area = area || hasArea(polygons[p + 1]);
            for (const Corner& corner : polygons[p + 1])
                if (std::none_of(face.begin(), face.end(), [&](const Corner& c) { return c == corner; }))
                    face.push_back(corner);
        }
        if (area)
            faces.push_back(face);
    }
    return faces;
}

// The export's quads.
std::vector<Face> exportedFaces(const std::vector<BuildingComponent>& components)
{
    std::vector<Face> faces;
    for (const SymbolMesh& symbol : buildLotMesh(Building(components)).symbols)
        for (const MeshPrimitive& p : symbol.primitives)
            for (std::size_t q = 0; q < p.quadCount(); ++q) {
                Face face;
                for (std::size_t v = q * 4; v < q * 4 + 4; ++v)
                    face.push_back({p.positions[v * 3], p.positions[v * 3 + 1], p.positions[v * 3 + 2],
                                    p.texCoords[v * 2], p.texCoords[v * 2 + 1]});
                faces.push_back(face);
            }
    return faces;
}

constexpr double TOLERANCE = 2e-3;  // the feedback's window coordinates are floats

bool sameCorner(const Corner& a, const Corner& b)
{
    for (int k = 0; k < 5; ++k)
        if (std::abs(a[k] - b[k]) > TOLERANCE)
            return false;
    return true;
}

// Every corner of one face is a corner of the other.
bool sameFace(const Face& a, const Face& b)
{
    if (a.size() != b.size())
        return false;
    for (const Corner& corner : a)
        if (std::none_of(b.begin(), b.end(), [&](const Corner& other) { return sameCorner(corner, other); }))
            return false;
    return true;
}

// Both lists hold the same faces, corner for corner within tolerance.
void expectSameFaces(const std::vector<Face>& drawn, const std::vector<Face>& exported)
{
    ASSERT_EQ(drawn.size(), exported.size());
    std::vector<bool> matched(exported.size(), false);
    int unmatched = 0;
    for (std::size_t f = 0; f < drawn.size(); ++f) {
        std::size_t e = 0;
        while (e < exported.size() && (matched[e] || !sameFace(drawn[f], exported[e])))
            ++e;
        if (e < exported.size()) {
            matched[e] = true;
        } else if (++unmatched <= 3) {
            const Corner& c = drawn[f][0];
            ADD_FAILURE() << "drawn face " << f << " with a corner at (" << c[0] << ", " << c[1] << ", " << c[2]
                          << ") texture (" << c[3] << ", " << c[4] << ") is not exported";
        }
    }
    EXPECT_EQ(unmatched, 0);
}

// The normal of a face's winding, unscaled, from its first three corners.
std::array<double, 3> winding(const Face& f)
{
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = f[1][k] - f[0][k];
        v[k] = f[2][k] - f[0][k];
    }
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// The window draws both sides of a flat component, two faces with the same
// corners and texture coordinates wound opposite ways; the export keeps one
// (MeshTest says which).
std::vector<Face> withoutSecondSides(const std::vector<Face>& faces)
{
    std::vector<Face> kept;
    for (const Face& face : faces) {
        const std::array<double, 3> n = winding(face);
        if (std::none_of(kept.begin(), kept.end(), [&](const Face& other) {
                const std::array<double, 3> m = winding(other);
                return sameFace(face, other) && n[0] * m[0] + n[1] * m[1] + n[2] * m[2] < 0;
            }))
            kept.push_back(face);
    }
    return kept;
}

void expectExportIsWhatIsDrawn(const std::vector<BuildingComponent>& components)
{
    const std::vector<Face> drawn = withoutSecondSides(drawnFaces(components));
    ASSERT_FALSE(drawn.empty());
    expectSameFaces(drawn, exportedFaces(components));
}

BuildingComponent box(float x, float y, float z, float sx, float sy, float sz, float rx = 0, float ry = 0,
                      float rz = 0)
{
    BuildingComponent c;
    c.symbol = "terminal";
    c.position[0] = x, c.position[1] = y, c.position[2] = z;
    c.size[0] = sx, c.size[1] = sy, c.size[2] = sz;
    c.rotation[0] = rx, c.rotation[1] = ry, c.rotation[2] = rz;
    return c;
}

class ExportMeshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        saved = linesOn;
    }
    void TearDown() override
    {
        linesOn = saved;
        clearGrammar();
    }
    bool saved = true;
};

TEST_F(ExportMeshTest, BoxesOfEveryKindAreExportedAsDrawn)
{
    BuildingComponent plain = box(0, 0, 0, 10, 8, 0);
    plain.spanTexture = false;
    expectExportIsWhatIsDrawn({
        box(-20, 0, -20, 40, 0, 40),                // a lot: flat along y
        box(1, 2, 3, 4, 5, 6),                      // a box
        box(1, 2, 3, 4, 5, 6, 0, 90, 0),            // a quarter turn
        box(2, 1, -3, 3, 2, 5, 17, -40, 123),       // turned about every axis
        box(0, 0, 0, 10, 8, 0, 0, -90, 0),          // a facade of depth 0
        box(5, 5, 5, 0, 3, 0),                      // a line: nothing
        plain,                                      // the whole image once per face
    });
}

TEST_F(ExportMeshTest, TownhouseIsExportedAsDrawn)
{
    seedRandom(5);
    testing::internal::CaptureStdout();
    const bool loaded = loadGrammar(SOURCE_DIR "/grammars/townhouse.grammar", false);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    expectExportIsWhatIsDrawn(derive(loadedGrammar, makeLot(0, 0, 0)));
}

}  // namespace

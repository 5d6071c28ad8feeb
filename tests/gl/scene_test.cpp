#include "render/scene.h"
#include "session/frame.h"

#include "engine/engine_state.h"
#include "session/view_state.h"
#include "render/texture_cache.h"

#include "tests/gl/gl_context.h"
#include "tests/gl/graphics_setup.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// 4:3 like the glow target, so a frame with and without the glow shows the
// building at the same pixels.
constexpr int WIDTH = 256;
constexpr int HEIGHT = 192;
constexpr int BACKGROUND = 77;  // the 0.3 grey clear colour in 8 bits

struct Pixel {
    int r, g, b;
    bool isBackground() const
    {
        return std::abs(r - BACKGROUND) <= 1 && std::abs(g - BACKGROUND) <= 1 &&
               std::abs(b - BACKGROUND) <= 1;
    }
    bool isOutline() const { return r > 100 && g < 20 && b < 20; }
    int brightness() const { return r + g + b; }
};

struct Frame {
    std::vector<unsigned char> bytes;
    Pixel at(int x, int y) const  // origin at the bottom left
    {
        const unsigned char* p = &bytes[(size_t(y) * WIDTH + x) * 4];
        return {p[0], p[1], p[2]};
    }
    int count(bool (Pixel::*test)() const) const
    {
        int n = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                n += (at(x, y).*test)();
        return n;
    }
};

Frame readFrame()
{
    Frame frame;
    frame.bytes.resize(size_t(WIDTH) * HEIGHT * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, frame.bytes.data());
    return frame;
}

BuildingComponent box(float x, float y, float z, float sx, float sy, float sz,
                      const char* texture = "")
{
    BuildingComponent c;
    c.symbol = "terminal";
    c.position[0] = x, c.position[1] = y, c.position[2] = z;
    c.size[0] = sx, c.size[1] = sy, c.size[2] = sz;
    c.texture = texture;
    return c;
}

// A 20-unit cube at the origin: under the fixed camera its front face fills
// the middle of the frame and its top face lies above it.
const int FRONT_X = WIDTH / 2, FRONT_Y = HEIGHT / 2;
const int TOP_X = WIDTH / 2, TOP_Y = HEIGHT / 2 + 30;

// Largest brightness step between neighbouring pixels of a square: a texture
// shows edges and grain, a plain face only the gentle gradient of its lighting.
int roughness(const Frame& frame, int cx, int cy, int half)
{
    int steepest = 0;
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x) {
            const int here = frame.at(x, y).brightness();
            steepest = std::max(steepest, std::abs(here - frame.at(x + 1, y).brightness()));
            steepest = std::max(steepest, std::abs(here - frame.at(x, y + 1).brightness()));
        }
    return steepest;
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        initGraphicsOnce();
        texturesOn = lightsOn = linesOn = true;
        glowOn = false;
        resetView();
        setViewport(WIDTH, HEIGHT);
        buildings.clear();
    }
    void TearDown() override
    {
        buildings.clear();
        glowOn = false;
    }
    Frame draw()
    {
        renderFrame(sessionFrame());
        return readFrame();
    }
    void showCube(const char* texture = "")
    {
        buildings.emplace_back(std::vector<BuildingComponent>{box(-10, 0, -10, 20, 20, 20, texture)});
    }
};

}  // namespace

TEST_F(SceneTest, EmptyListShowsOnlyTheClearColour)
{
    const Frame frame = draw();
    EXPECT_EQ(frame.count(&Pixel::isBackground), WIDTH * HEIGHT);
}

TEST_F(SceneTest, CubeIsTexturedLitAndOutlinedInRed)
{
    showCube();
    const Frame frame = draw();
    EXPECT_TRUE(frame.at(2, 2).isBackground());
    EXPECT_TRUE(frame.at(WIDTH - 3, HEIGHT - 3).isBackground());
    // The default brick: reddish and varied across the face.
    const Pixel front = frame.at(FRONT_X, FRONT_Y);
    EXPECT_FALSE(front.isBackground());
    EXPECT_GT(front.r, front.b + 30);
    EXPECT_GT(roughness(frame, FRONT_X, FRONT_Y, 10), 30);
    // Edges drawn 4 pixels wide in red, modulated by the texture.
    EXPECT_GT(frame.count(&Pixel::isOutline), 400);

    linesOn = false;
    EXPECT_EQ(draw().count(&Pixel::isOutline), 0);
}

TEST_F(SceneTest, TexturesOffShowsFlatMaterialAndPlainRedLines)
{
    showCube("stone.bmp");
    texturesOn = false;
    const Frame frame = draw();
    const Pixel front = frame.at(FRONT_X, FRONT_Y);
    EXPECT_LE(roughness(frame, FRONT_X, FRONT_Y, 10), 6);
    EXPECT_EQ(front.r, front.g);
    EXPECT_EQ(front.g, front.b);
    EXPECT_GT(front.r, 150);
    // Untextured outlines are full red.
    int pure = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const Pixel p = frame.at(x, y);
            pure += p.r == 255 && p.g == 0 && p.b == 0;
        }
    EXPECT_GT(pure, 400);
}

TEST_F(SceneTest, LightShadesFacesByTheirAngleToTheEye)
{
    showCube();
    texturesOn = false;
    const Frame lit = draw();
    lightsOn = false;
    const Frame unlit = draw();
    // Unlit, every face shows the plain white material.
    EXPECT_EQ(unlit.at(FRONT_X, FRONT_Y).brightness(), 765);
    EXPECT_EQ(unlit.at(TOP_X, TOP_Y).brightness(), 765);
    // Lit from the eye, the front face looks more straight at the light than the top.
    EXPECT_LT(lit.at(FRONT_X, FRONT_Y).brightness(), 765);
    EXPECT_GT(lit.at(FRONT_X, FRONT_Y).brightness(), lit.at(TOP_X, TOP_Y).brightness());
}

TEST_F(SceneTest, MissingTextureDrawsUntextured)
{
    showCube("no-such-texture.bmp");
    testing::internal::CaptureStdout();
    const Frame frame = draw();
    testing::internal::GetCapturedStdout();
    const Pixel front = frame.at(FRONT_X, FRONT_Y);
    EXPECT_LE(roughness(frame, FRONT_X, FRONT_Y, 10), 6);
    EXPECT_EQ(front.r, front.b);
}

TEST_F(SceneTest, NavigationTurnsAndScalesTheView)
{
    showCube();
    linesOn = false;
    const Frame plain = draw();
    viewZoom = -0.5f;  // half size
    const Frame small = draw();
    const int covered = WIDTH * HEIGHT - plain.count(&Pixel::isBackground);
    const int coveredSmall = WIDTH * HEIGHT - small.count(&Pixel::isBackground);
    EXPECT_NEAR(double(coveredSmall) / covered, 0.25, 0.05);

    // Turned 90 degrees about y the cube shows the same silhouette.
    viewZoom = 0;
    viewRotY = 90;
    const Frame turned = draw();
    EXPECT_NEAR(WIDTH * HEIGHT - turned.count(&Pixel::isBackground), covered, covered / 50);
}

// Window pixel of a world point under the fixed camera (eye at (0, 70, 70)
// looking at the origin, 45 degrees high, depth 1 to 1000) and no navigation.
Pixel frameAt(const Frame& frame, float x, float y, float z)
{
    GLdouble projection[16], modelview[16];
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(45, double(WIDTH) / HEIGHT, 1, 1000);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(0, 70, 70, 0, 0, 0, 0, 1, 0);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glPopMatrix();
    const GLint viewport[4] = {0, 0, WIDTH, HEIGHT};
    GLdouble wx, wy, wz;
    gluProject(x, y, z, modelview, projection, viewport, &wx, &wy, &wz);
    return frame.at(int(wx), int(wy));
}

// A component is turned about x, then y, then z, about the world origin:
// its box covers Rz * Ry * Rx * (position + p).
TEST_F(SceneTest, RotatedComponentsLandWhereRzRyRxAboutTheOriginPutsThem)
{
    struct Point {
        float x, y, z;
    };
    struct Case {
        const char* what;
        BuildingComponent component;
        std::vector<Point> drawn, empty;
    } cases[] = {
        // A bar along y, turned 90 degrees about each axis, ends upright in
        // x 0..4, y 0..30, z -4..0. The five other orders of the three turns
        // lay it down below the ground, to the left, to the right or towards
        // the eye.
        {"a bar turned 90 about x, y and z",
         box(0, 0, 0, 4, 30, 4),
         {{2, 22, -2}},
         {{2, -22, 2}, {-22, 2, 2}, {22, 2, -2}, {2, -2, 22}, {-2, 2, 22}}},
        // A cube at x 10..14 turned -90 about y comes to z 10..14 in front of
        // the origin; turned about its own corner it would stay at x 10..14,
        // turned the other way it would go behind the origin.
        {"a cube turned -90 about y",
         box(10, 0, 0, 4, 4, 4),
         {{-2, 2, 12}},
         {{12, 2, 2}, {2, 2, -12}}},
    };
    cases[0].component.rotation[0] = cases[0].component.rotation[1] = 90;
    cases[0].component.rotation[2] = 90;
    cases[1].component.rotation[1] = -90;
    linesOn = lightsOn = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        buildings.clear();
        buildings.emplace_back(std::vector<BuildingComponent>{c.component});
        const Frame frame = draw();
        for (const Point& p : c.drawn)
            EXPECT_FALSE(frameAt(frame, p.x, p.y, p.z).isBackground()) << p.x << " " << p.y << " " << p.z;
        for (const Point& p : c.empty)
            EXPECT_TRUE(frameAt(frame, p.x, p.y, p.z).isBackground()) << p.x << " " << p.y << " " << p.z;
    }
}

TEST_F(SceneTest, ComponentListDrawsUnderTheLastFramesMatrices)
{
    // After a glow frame as after a plain one: the composite's own state
    // does not leak into the progressive derivation's drawing.
    for (bool glow : {false, true}) {
        SCOPED_TRACE(glow ? "after a glow frame" : "after a plain frame");
        glowOn = glow;
        draw();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawComponentList({box(-10, 0, -10, 20, 20, 20)}, sessionRenderSettings());
        const Frame frame = readFrame();
        const Pixel front = frame.at(FRONT_X, FRONT_Y);
        EXPECT_FALSE(front.isBackground());
        EXPECT_GT(front.r, front.b + 30);  // brick
        EXPECT_GT(roughness(frame, FRONT_X, FRONT_Y, 10), 30);
        EXPECT_TRUE(frame.at(2, 2).isBackground());
        EXPECT_GT(frame.count(&Pixel::isOutline), 400);
    }
}

TEST_F(SceneTest, GlowBrightensTheSurroundingsOfBrightParts)
{
    showCube();
    texturesOn = lightsOn = false;  // a white cube with pure red edges: the brightest there is
    const Frame plain = draw();
    glowOn = true;
    const Frame glowing = draw();
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, 0);  // the composite ends on the window

    // Find the cube's left edge on the middle row of the plain frame.
    int edge = 0;
    while (edge < WIDTH && plain.at(edge, FRONT_Y).isBackground())
        ++edge;
    ASSERT_GT(edge, 20);
    ASSERT_LT(edge, WIDTH / 2);
    // Beside the edge the grey lights up, fading with distance; far off, nothing.
    const int near = glowing.at(edge - 3, FRONT_Y).brightness();
    const int farther = glowing.at(edge - 12, FRONT_Y).brightness();
    EXPECT_TRUE(plain.at(edge - 3, FRONT_Y).isBackground());
    EXPECT_GT(near, 3 * BACKGROUND + 60);
    EXPECT_GT(near, farther);
    EXPECT_TRUE(glowing.at(2, 2).isBackground());
    EXPECT_TRUE(glowing.at(WIDTH - 3, HEIGHT - 3).isBackground());
    // The scene itself still shows through: the cube stays white.
    EXPECT_EQ(glowing.at(FRONT_X, FRONT_Y).brightness(), 765);

    // A dim scene has nothing bright enough to glow.
    buildings.clear();
    EXPECT_EQ(draw().count(&Pixel::isBackground), WIDTH * HEIGHT);
}

// Leftmost pixel on the middle row of the viewport that is not background.
int leftEdge(int width, int height)
{
    std::vector<unsigned char> row(size_t(width) * 4);
    glFinish();
    glReadPixels(0, height / 2, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    for (int x = 0; x < width; ++x)
        if (std::abs(row[x * 4] - BACKGROUND) + std::abs(row[x * 4 + 1] - BACKGROUND) > 16)
            return x;
    return -1;
}

TEST_F(SceneTest, GlowKeepsTheFramingOfWindowsOfAnyShape)
{
    showCube("door.bmp");  // dark wood: nothing glows, so the edge stays sharp
    for (int height : {256, 128}) {  // narrower and wider than the 4:3 target
        SCOPED_TRACE(height);
        setViewport(WIDTH, height);
        glowOn = false;
        renderFrame(sessionFrame());
        const int plain = leftEdge(WIDTH, height);
        glowOn = true;
        renderFrame(sessionFrame());
        const int glowing = leftEdge(WIDTH, height);
        EXPECT_GT(plain, 20);
        EXPECT_NEAR(glowing, plain, 2);
    }
}

TEST_F(SceneTest, FlatComponentInFlatBuildingDrawsWithFiniteCoordinates)
{
    // A lot-like face: zero height, and its building has zero height too.
    buildings.emplace_back(std::vector<BuildingComponent>{box(-10, 0, -10, 20, 0, 20)});
    const Frame frame = draw();
    EXPECT_FALSE(frame.at(FRONT_X, FRONT_Y).isBackground());
    EXPECT_GT(frame.count(&Pixel::isOutline), 200);
}

// Generate Prog draws under the last frame's matrices; after a frame with
// the glow (drawn into its 4:3 target) they must fit the window again.
TEST_F(SceneTest, FrameWithGlowLeavesTheWindowsProjection)
{
    showCube();
    glowOn = true;
    setViewport(WIDTH, HEIGHT / 2);
    renderFrame(sessionFrame());
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_NEAR(projection[5] / projection[0], double(WIDTH) / (HEIGHT / 2), 1e-4);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(SceneTest, ComponentsThatAreNotFiniteAreLeftOutWithOneLine)
{
    showCube();
    const Frame cubeAlone = draw();
    BuildingComponent lost = box(-10, 0, -10, 20, 20, 20), huge = box(0, 0, 0, 1, 1, 1);
    lost.position[1] = NAN;
    huge.position[0] = 3e38f;
    huge.size[0] = 3e38f;  // the far corner overflows, and with it the texture spread
    buildings.clear();
    buildings.emplace_back(std::vector<BuildingComponent>{lost, box(-10, 0, -10, 20, 20, 20), huge});
    testing::internal::CaptureStdout();
    const Frame withOthers = draw();
    draw();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "2 components are not finite numbers and are not drawn\n");
    EXPECT_EQ(withOthers.bytes, cubeAlone.bytes);
    renderFrame(sessionFrame(), DrawPath::Immediate);
    EXPECT_EQ(readFrame().bytes, cubeAlone.bytes);
}

namespace {

struct FeedbackVertex {
    float p[3];   // object coordinates
    float light;  // red of the lit colour: the normal's cosine to the light
    float s, t;   // texture coordinates
};



// The triangles GL receives for one box, caught in feedback mode under an
// orthographic view that maps object x and y to window x and y and z to depth,
// lit by a white directional light alone.
std::vector<std::vector<FeedbackVertex>> boxTriangles(const BuildingComponent& c,
                                                       const float bounds[6],
                                                       const float lightDirection[3])
{
    glViewport(0, 0, WIDTH, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, WIDTH, 0, HEIGHT, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    const GLfloat black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    const GLfloat direction[4] = {lightDirection[0], lightDirection[1], lightDirection[2], 0};
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    drawComponentBox(c, bounds);
    const int size = glRenderMode(GL_RENDER);
    glEnable(GL_CULL_FACE);
    const GLfloat defaultAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, defaultAmbient);
    setupLight();

    // Each vertex: window x, y, z, colour (4), texture coordinates (4).
    std::vector<std::vector<FeedbackVertex>> polygons;
    for (int i = 0; i < size;) {
        EXPECT_EQ(buffer[i], GL_POLYGON_TOKEN);
        const int count = int(buffer[i + 1]);
        i += 2;
        std::vector<FeedbackVertex> polygon;
        for (int v = 0; v < count; ++v, i += 11) {
            const float depth = buffer[i + 2];
            polygon.push_back({{buffer[i], buffer[i + 1], (0.5f - depth) * 200}, buffer[i + 3],
                               buffer[i + 7], buffer[i + 8]});
        }
        polygons.push_back(polygon);
    }
    return polygons;
}

}  // namespace

// Every face is wound counter-clockwise seen from outside, its normal points
// outward, and its texture
// runs along the face's own axes: s along x (along z on the left and right
// faces), t along y (along z on the bottom and top), from the near to the far
// coordinate of each axis.
TEST_F(SceneTest, BoxFacesAreWoundOutwardWithOutwardNormalsAndTexturesAlongTheirAxes)
{
    BuildingComponent c = box(5, 2, 0, 5, 10, 20);
    const float bounds[6] = {0, 2, 0, 20, 12, 20};
    struct Case {
        bool span;
        float near[3], far[3];  // texture coordinate at 0 and at size, per axis
    };
    const Case cases[] = {
        {false, {0, 0, 0}, {1, 1, 1}},
        {true, {1, 0, 0}, {2, 4, 4}},  // 4 * (p - min) / extent, 4 * (p + s - min) / extent
    };
    // Lit from a direction on no axis, each face that looks towards the light
    // gets its own brightness; lit from the opposite side, the others do.
    const float lights[2][3] = {{1, 2, 3}, {-1, -2, -3}};
    for (const Case& k : cases) {
        for (const float* light : lights) {
            SCOPED_TRACE(k.span ? "spanTexture" : "whole texture per face");
            SCOPED_TRACE(light[0] > 0 ? "lit from +x+y+z" : "lit from -x-y-z");
            c.spanTexture = k.span;
            const auto triangles = boxTriangles(c, bounds, light);
            ASSERT_EQ(triangles.size(), 12u);
            int facesSeen[3][2] = {};
            for (const auto& tri : triangles) {
                ASSERT_EQ(tri.size(), 3u);
                float e1[3], e2[3];
                for (int a = 0; a < 3; ++a) {
                    e1[a] = tri[1].p[a] - tri[0].p[a];
                    e2[a] = tri[2].p[a] - tri[0].p[a];
                }
                const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                    e1[0] * e2[1] - e1[1] * e2[0]};
                int axis = 0;
                for (int a = 1; a < 3; ++a)
                    if (std::fabs(n[a]) > std::fabs(n[axis]))
                        axis = a;
                const bool outer = n[axis] > 0;  // the far side of the axis
                ++facesSeen[axis][outer];
                const float length = std::sqrt(1.0f + 4.0f + 9.0f);
                const float cosine = (outer ? 1 : -1) * light[axis] / length;
                const int sAxis = axis == 0 ? 2 : 0;
                const int tAxis = axis == 1 ? 2 : 1;
                for (const FeedbackVertex& v : tri) {
                    EXPECT_NEAR(v.p[axis], outer ? c.size[axis] : 0, 1e-3);  // wound outward
                    EXPECT_NEAR(v.light, std::max(0.0f, cosine), 0.01f);   // normal outward
                    const bool sFar = v.p[sAxis] > 0, tFar = v.p[tAxis] > 0;
                    EXPECT_NEAR(v.s, sFar ? k.far[sAxis] : k.near[sAxis], 1e-4);
                    EXPECT_NEAR(v.t, tFar ? k.far[tAxis] : k.near[tAxis], 1e-4);
                }
            }
            for (int a = 0; a < 3; ++a)
                for (int side = 0; side < 2; ++side)
                    EXPECT_EQ(facesSeen[a][side], 2) << "axis " << a << " side " << side;
        }
    }
}

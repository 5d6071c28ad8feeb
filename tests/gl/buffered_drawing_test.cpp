// The buffered drawing against the immediate one, its reference: the same
// pixels for every combination of the toggles, at views the mouse can reach,
// for buildings from every source, with 1 to 4 bands of rows looking for
// hidden components, and whichever path draws first; the buffer follows the
// buildings as they change, and what it keeps stays bounded over many
// generations.
#include "engine/asset_library.h"
#include "session/commands.h"
#include "engine/derivation.h"
#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "session/view_state.h"
#include "session/grammar_file.h"
#include "render/scene.h"
#include "session/frame.h"
#include "render/scene_buffers.h"
#include "tests/gl/gl_context.h"
#include "tests/gl/graphics_setup.h"
#include "tests/gl/gpu_fixture.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int SIZE = 256;  // the test context's whole surface, used as the viewport

std::vector<unsigned char> readSurface()
{
    std::vector<unsigned char> pixels(size_t(SIZE) * SIZE * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

size_t differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    size_t count = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        count += std::memcmp(&a[i], &b[i], 3) != 0;
    return count;
}

size_t paintedPixels(const std::vector<unsigned char>& frame)
{
    const unsigned char grey = 77;  // the clear colour
    size_t count = 0;
    for (size_t i = 0; i < frame.size(); i += 4)
        count += frame[i] != grey || frame[i + 1] != grey || frame[i + 2] != grey;
    return count;
}

struct View {
    float turnX, turnY, zoom;
};

// The fixed camera's view; turned and tilted; close up, so that buildings
// cross the near plane and the view; far off, the whole city small; and
// through zero scale to a mirrored picture, as zooming out far gives.
const View VIEWS[] = {{0, 0, 0},     {25, -40, 0},  {-30, 120, 1.5}, {70, 200, 3},
                      {10, 60, -0.7}, {0, 0, -1.6}, {-50, -15, 0.3}};

std::string quietly(void (*action)())
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

class BufferedDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        initGraphicsOnce();
        texturesOn = lightsOn = linesOn = true;
        glowOn = false;
        resetView();
        setViewport(SIZE, SIZE);
        buildings.clear();
        seedRandom(5);
    }
    void TearDown() override
    {
        setHiddenSearchThreads(0);
        buildings.clear();
        texturesOn = lightsOn = linesOn = true;
        glowOn = false;
        resetView();
    }

    int comparisons = 0;

    static void loadSample(const char* name)
    {
        testing::internal::CaptureStdout();
        loadGrammar(std::string(SOURCE_DIR) + "/grammars/" + name);
        testing::internal::GetCapturedStdout();
    }

    // Both ways once. Each call takes the next of eight ways to draw: 1 to 4
    // threads looking for hidden components, each count with the buffered
    // path drawn second and first, so that neither leans on state the other
    // left behind.
    void expectSamePicture(const std::string& what)
    {
        const int threads = 1 + comparisons / 2 % 4;
        const bool bufferedFirst = comparisons % 2 == 1;
        ++comparisons;
        setHiddenSearchThreads(threads);
        std::vector<unsigned char> reference, buffered;
        for (const DrawPath path : bufferedFirst ? std::vector<DrawPath>{DrawPath::Buffered, DrawPath::Immediate}
                                                 : std::vector<DrawPath>{DrawPath::Immediate, DrawPath::Buffered}) {
            renderFrame(sessionFrame(), path);
            (path == DrawPath::Buffered ? buffered : reference) = readSurface();
        }
        EXPECT_EQ(differingPixels(reference, buffered), 0u)
            << what << ", " << threads << (threads == 1 ? " thread" : " threads") << " looking for hidden ones"
            << (bufferedFirst ? ", buffered path first" : "");
        if (!buildings.empty()) {
            EXPECT_GT(paintedPixels(reference), 0u) << what << ": the view shows nothing";
        }
    }

    void expectSameForEveryToggle(const std::string& what)
    {
        for (int mask = 0; mask < 16; ++mask) {
            texturesOn = mask & 1;
            lightsOn = mask & 2;
            linesOn = mask & 4;
            glowOn = mask & 8;
            expectSamePicture(what + ", textures " + (texturesOn ? "on" : "off") + ", lights " +
                              (lightsOn ? "on" : "off") + ", outlines " + (linesOn ? "on" : "off") +
                              ", glow " + (glowOn ? "on" : "off"));
        }
        texturesOn = lightsOn = linesOn = true;
        glowOn = false;
    }

    void expectSameFromEveryView(const std::string& what, size_t views = std::size(VIEWS))
    {
        for (const View& view : std::vector<View>(VIEWS, VIEWS + views)) {
            viewRotX = view.turnX;
            viewRotY = view.turnY;
            viewZoom = view.zoom;
            expectSamePicture(what + " turned " + std::to_string(view.turnX) + ", " +
                              std::to_string(view.turnY) + ", zoom " + std::to_string(view.zoom));
        }
        resetView();
    }
};

BuildingComponent box(float x, float y, float z, float sx, float sy, float sz,
                      const char* texture = "", float rx = 0, float ry = 0, float rz = 0)
{
    BuildingComponent c;
    c.symbol = "terminal";
    const float values[3][3] = {{x, y, z}, {sx, sy, sz}, {rx, ry, rz}};
    for (int k = 0; k < 3; ++k) {
        c.position[k] = values[0][k];
        c.size[k] = values[1][k];
        c.rotation[k] = values[2][k];
    }
    c.texture = texture;
    return c;
}

}  // namespace

TEST_F(BufferedDrawing, BuildingLooksTheSameForEveryToggleAndView)
{
    loadSample("townhouse.grammar");
    quietly([] { keyCommand(' ', 0, 0); });
    ASSERT_EQ(buildings.size(), 1u);
    expectSameForEveryToggle("townhouse building");
    expectSameFromEveryView("townhouse building");
}

TEST_F(BufferedDrawing, CityLooksTheSameForEveryToggleAndView)
{
    loadSample("townhouse.grammar");
    quietly([] { keyCommand('c', 0, 0); });
    ASSERT_EQ(buildings.size(), 36u);
    expectSameForEveryToggle("townhouse city");
    expectSameFromEveryView("townhouse city");

    // However many bands of rows look for hidden components, a frame leaves
    // out the same ones.
    size_t hiddenSeen = 0;
    for (const View& view : VIEWS) {
        viewRotX = view.turnX;
        viewRotY = view.turnY;
        viewZoom = view.zoom;
        std::vector<size_t> single;
        for (int threads = 1; threads <= 4; ++threads) {
            setHiddenSearchThreads(threads);
            renderFrame(sessionFrame(), DrawPath::Buffered);
            if (threads == 1)
                single = hiddenInLastFrame();
            else
                EXPECT_EQ(hiddenInLastFrame(), single) << threads << " threads, turned " << view.turnX << ", "
                                                       << view.turnY << ", zoom " << view.zoom;
        }
        hiddenSeen += single.size();
    }
    EXPECT_GT(hiddenSeen, 0u);
    resetView();

    // The default view leaves much out, hides some, and groups the rest, so
    // the comparisons above went through all three.
    renderFrame(sessionFrame(), DrawPath::Buffered);
    const SceneBufferStats stats = sceneBufferStats();
    EXPECT_LT(stats.drawnComponents + stats.hiddenComponents, stats.components / 2);
    EXPECT_GT(stats.hiddenComponents, 0u);
    EXPECT_LT(stats.batches * 4, stats.drawnComponents);
}

TEST_F(BufferedDrawing, FacadeCityAndProgressiveBuildingLookTheSame)
{
    loadSample("facade.grammar");
    quietly([] { keyCommand('c', 0, 0); });
    expectSameFromEveryView("facade city", 3);  // 57,636 components: the first few views

    // Generate Prog's building: the list the step-by-step derivation finishes.
    loadSample("townhouse.grammar");
    std::vector<BuildingComponent> active{makeLot(0, 0, 0)}, finished;
    while (!active.empty())
        deriveStep(loadedGrammar, active, finished);
    buildings.clear();
    buildings.emplace_back(std::move(finished));
    expectSameFromEveryView("progressive building");
}

// Roofs are no boxes: their faces are drawn, and hide nothing behind the
// empty corners of their boxes.
TEST_F(BufferedDrawing, RoofsLookTheSame)
{
    for (const char* sample : {"hiphouse.grammar", "tower.grammar"}) {
        loadSample(sample);
        quietly([] { keyCommand('c', 0, 0); });
        ASSERT_EQ(buildings.size(), 36u);
        expectSameForEveryToggle(sample);
        expectSameFromEveryView(sample);
    }
    std::vector<BuildingComponent> roofs;
    for (int shape = SHAPE_GABLE_ROOF; shape <= SHAPE_PYRAMID_ROOF; ++shape) {
        for (float height : {3.0f, 0.0f, -2.0f}) {  // pitched, flat, upside down
            BuildingComponent r = box(float(shape) * 7 - 20, 0, height * 3, 6, height, 4, "roof.bmp", 0, 20 * height, 0);
            r.shape = static_cast<ComponentShape>(shape);
            roofs.push_back(r);
        }
    }
    // A house right behind a roof, which must not be taken as hidden by it.
    roofs.push_back(box(-20, 0, -30, 40, 2, 2, "plaster.bmp"));
    buildings.clear();
    buildings.emplace_back(roofs);
    expectSameForEveryToggle("odd roofs");
    expectSameFromEveryView("odd roofs");
}

// Boxes at the edges of what the drawing must get right: flat along one, two
// or three axes, turned, inside out, too small to see, behind the eye, across
// the near plane, beyond the far plane, not finite, and with a texture that
// does not load.
TEST_F(BufferedDrawing, OddBoxesLookTheSame)
{
    const float nan = std::nanf(""), inf = INFINITY;
    std::vector<BuildingComponent> odd = {
        box(-10, 0, -10, 20, 0, 20, "roof.bmp"),          // flat: a lot
        box(-12, 0, 5, 0, 6, 3, "stone.bmp"),             // flat across x
        box(-15, 2, 0, 4, 0, 0),                          // a line
        box(3, 3, 3, 0, 0, 0),                            // a point
        box(5, 0, 5, 4, 6, 4, "window.bmp", 30, 45, 60),  // turned on every axis
        box(8, 2, -6, -3, 4, -2, "door.bmp"),             // inside out
        box(0, 10, 0, 0.001f, 0.001f, 0.001f),            // far under a pixel
        box(-2, 68, 72, 4, 4, 4, "plaster.bmp"),          // around the eye
        box(-1, 69, 67, 2, 2, 2),                         // across the near plane
        box(-5, 0, -1500, 10, 10, 10),                    // beyond the far plane
        box(nan, 0, 0, 1, 1, 1),
        box(0, 0, 0, inf, 1, 1),
        box(2, 2, 2, 1, 1, 1, "", nan, 0, 0),
        box(-8, 0, -8, 3, 3, 3, "no-such-texture.bmp"),
        box(1e30f, 0, 0, 1, 1, 1),
    };
    odd[0].spanTexture = odd[1].spanTexture = true;
    odd[4].spanTexture = false;
    buildings.emplace_back(odd);
    buildings.emplace_back(std::vector<BuildingComponent>{box(-20, 0, -20, 40, 0, 40)});  // a flat building
    buildings.emplace_back(std::vector<BuildingComponent>{});                             // an empty one
    testing::internal::CaptureStdout();
    expectSameForEveryToggle("odd boxes");
    expectSameFromEveryView("odd boxes");
    testing::internal::GetCapturedStdout();
}

// Components that carry meshes: a city of houses with windows and
// chimneys, and a window fitted to boxes flat, mirrored, turned and too
// small to see.
TEST_F(BufferedDrawing, AssetMeshesLookTheSame)
{
    testing::internal::CaptureStdout();
    loadGrammar(std::string(SOURCE_DIR) + "/tests/gl/grammars/assets.grammar");
    keyCommand('c', 0, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(buildings.size(), 36u);
    expectSameForEveryToggle("city with assets");
    expectSameFromEveryView("city with assets");

    const uint32_t window = loadedAssetMesh(Symbol("window.obj"));
    ASSERT_NE(window, NO_MESH);
    std::vector<BuildingComponent> odd = {
        box(-6, 0, 4, 3, 4, 0, "roof.bmp"),              // a facade: its own depth
        box(0, 0, 0, 0, 0, 0),                           // flat everywhere: the mesh's own size
        box(4, 2, 2, -3, 2, 0.5f),                       // mirrored
        box(-2, 1, -4, 2, 3, 1, "", 20, 40, 60),         // turned on every axis
        box(0, 9, 0, 0.001f, 0.001f, 0.001f),            // far under a pixel
    };
    for (BuildingComponent& c : odd)
        c.mesh = window;
    buildings.clear();
    buildings.emplace_back(odd);
    expectSameForEveryToggle("odd boxes with meshes");
    expectSameFromEveryView("odd boxes with meshes");
}

// A city on footprints: outlines extruded, walls from Comp, tops and
// bottoms as meshes of the outlines, an L, a U, a T and a courtyard.
TEST_F(BufferedDrawing, FootprintCityLooksTheSame)
{
    loadSample("town.grammar");
    quietly([] { loadCityLots(SOURCE_DIR "/tests/fixtures/footprints/shapes.geojson"); });
    ASSERT_EQ(buildings.size(), 4u);
    expectSameForEveryToggle("town on footprints");
    expectSameFromEveryView("town on footprints", 3);  // the nearer views: a small city
    cityLotsFile.clear();
}

// The program never changes these, but a caller might: the buffered drawing
// then leans on less and must still match.
TEST_F(BufferedDrawing, OtherDepthCullingAndScissorStatesLookTheSame)
{
    loadSample("townhouse.grammar");
    quietly([] { keyCommand('c', 0, 0); });
    glDisable(GL_DEPTH_TEST);
    expectSamePicture("without the depth test");
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    expectSamePicture("depth test GL_LEQUAL");
    glDepthFunc(GL_LESS);
    glEnable(GL_SCISSOR_TEST);
    glScissor(20, 30, 150, 120);
    expectSamePicture("scissored");
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    expectSamePicture("without back-face culling");
    glEnable(GL_CULL_FACE);
}

TEST_F(BufferedDrawing, BufferFollowsEveryChangeOfTheBuildings)
{
    loadSample("example.grammar");
    quietly([] { keyCommand('c', 0, 0); });
    expectSamePicture("first city");
    const unsigned long builds = sceneBufferStats().builds;
    renderFrame(sessionFrame(), DrawPath::Buffered);
    EXPECT_EQ(sceneBufferStats().builds, builds) << "the same buildings are not uploaded again";

    // A new city of the same size, very likely in the very memory of the old.
    quietly([] { keyCommand('c', 0, 0); });
    expectSamePicture("second city");
    EXPECT_EQ(sceneBufferStats().builds, builds + 1);

    // One value changed in place, by whatever code.
    buildings[3].components[2].position[1] += 1.5f;
    expectSamePicture("a component moved");
    buildings[7].components[0].texture = "window.bmp";
    expectSamePicture("a component retextured");
    EXPECT_EQ(sceneBufferStats().builds, builds + 3);

    buildings.clear();
    expectSamePicture("no buildings");
}

class GpuDrawing : public GpuCommands {};

// The graphics card's buildings and cities are drawn like the processor's.
// They are derived in the fixture's working folder; drawn from the
// repository, where the textures are.
TEST_F(GpuDrawing, GraphicsCardBuildingsLookTheSame)
{
    testing::internal::CaptureStdout();
    loadGrammar(std::string(SOURCE_DIR) + "/grammars/townhouse.grammar");
    testing::internal::GetCapturedStdout();
    press('5');
    fs::current_path(SOURCE_DIR);
    initGraphicsOnce();
    setViewport(SIZE, SIZE);
    resetView();
    texturesOn = lightsOn = linesOn = true;
    for (char key : {'s', 'g'}) {
        fs::current_path(workFolder->path());
        press(key);
        fs::current_path(SOURCE_DIR);
        ASSERT_FALSE(buildings.empty()) << key;
        for (const View& view : VIEWS) {
            viewRotX = view.turnX;
            viewRotY = view.turnY;
            viewZoom = view.zoom;
            renderFrame(sessionFrame(), DrawPath::Immediate);
            const std::vector<unsigned char> reference = readSurface();
            renderFrame(sessionFrame(), DrawPath::Buffered);
            std::ostringstream where;
            where << "key " << key << " turned " << view.turnX << ", " << view.turnY << ", zoom " << view.zoom;
            EXPECT_EQ(differingPixels(reference, readSurface()), 0u) << where.str();
            EXPECT_GT(paintedPixels(reference), 0u) << where.str() << ": the view shows nothing";
        }
    }
    resetView();
    buildings.clear();
    fs::current_path(workFolder->path());
}

// On llvmpipe the graphics side's memory is the process's own: buffer stores
// are allocated with malloc. Over 200 generations of a city, the bytes in use
// must not grow with the count, as they would by a buffer's worth each time
// if the old vertices were kept. What the driver holds varies with the city
// drawn by a megabyte or two either way, so the highest of ten cities before
// is held against the lowest of ten cities after.
TEST_F(BufferedDrawing, MemoryStaysBoundedOverManyCities)
{
    loadSample("example.grammar");
    setViewport(64, 64);
    auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    // The least and the most in use after each of count cities.
    struct Range {
        size_t least = SIZE_MAX, most = 0;
    };
    auto generateAndDraw = [&](int count) {
        Range range;
        for (int i = 0; i < count; ++i) {
            quietly([] { keyCommand('c', 0, 0); });
            renderFrame(sessionFrame(), DrawPath::Buffered);
            glFinish();
            range.least = std::min(range.least, inUse());
            range.most = std::max(range.most, inUse());
        }
        return range;
    };
    generateAndDraw(10);  // the allocator and the driver settle first
    const size_t settled = generateAndDraw(10).most;
    const unsigned long builds = sceneBufferStats().builds;
    generateAndDraw(170);
    const size_t after = generateAndDraw(10).least;
    const size_t bufferBytes = sceneBufferStats().bufferBytes;
    EXPECT_EQ(sceneBufferStats().builds, builds + 180);
    ASSERT_GT(bufferBytes, 10000u);
    // A leak of the buffer, or of what is kept per component, would be 180
    // buffers more in every city after.
    EXPECT_LT(after, settled + 10 * bufferBytes)
        << "in use after 20 cities at most " << settled << " bytes, after 200 at least " << after
        << " bytes; one city's vertex buffer " << bufferBytes << " bytes";
}

// Frame time of the renderer for a city of 6 by 6 buildings, in a real
// double-buffered X window (run under Xvfb without a display), drawn both
// ways: from the vertex buffer and in immediate mode, the reference.
//
//   build/marrowick_frame_bench [--frames N] [--glow] [--no-lines] [--no-textures]
//                               [--no-lights] [--grammar FILE [--building]] [--seed N]
//                               [--turn DEGREES_X DEGREES_Y] [--zoom Z]
//                               [--shot FILE.png] [--hold SECONDS]
//
// With --grammar the city is generated from that grammar (key 'c', or key ' '
// for one building with --building); without one, or when it yields nothing,
// a synthetic city of townhouses of about the same size is drawn. --turn and
// --zoom set the view as a drag and a zoom would. The two ways take turns
// frame by frame, so that other work on the machine slows both alike; each
// gets its time per frame, then the ratio and whether the last frames of the
// two read back the same pixels. --shot saves the last buffered frame; --hold
// keeps the window up afterwards so that a screenshot of the screen can be taken.
#include "base/memory_reuse.h"
#include "engine/city.h"
#include "gl/entry_points.h"
#include "session/commands.h"
#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "session/view_state.h"
#include "session/grammar_file.h"
#include "render/scene.h"
#include "session/frame.h"
#include "render/scene_buffers.h"

#include <FreeImagePlus.h>
#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const USAGE =
    "usage: %s [--frames N] [--glow] [--no-lines] [--no-textures] [--no-lights]\n"
    "          [--grammar FILE [--building]] [--seed N] [--turn DEGREES_X DEGREES_Y]\n"
    "          [--zoom Z] [--shot FILE.png] [--hold SECONDS]\n";

constexpr int WINDOW_WIDTH = 800;
constexpr int WINDOW_HEIGHT = 600;

BuildingComponent piece(float x, float y, float z, float sx, float sy, float sz,
                        const char* texture, bool span)
{
    BuildingComponent c;
    c.symbol = "terminal";
    c.position[0] = x, c.position[1] = y, c.position[2] = z;
    c.size[0] = sx, c.size[1] = sy, c.size[2] = sz;
    c.texture = texture;
    c.spanTexture = span;
    return c;
}

// A townhouse on a 20 by 20 lot at (ox, oz): a stone base, 3 to 5 floors of
// wall bays with windows on all four sides, a door, a stepped roof and a chimney.
std::vector<BuildingComponent> townhouse(float ox, float oz, int floors)
{
    constexpr float FLOOR = 4, BAY = 5, WALL = 0.5f, PANE = 2.4f;
    std::vector<BuildingComponent> parts;
    parts.push_back(piece(ox, 0, oz, 20, 1, 20, "stone.bmp", true));
    const char* wall = floors % 2 ? "brick.bmp" : "plaster.bmp";
    for (int f = 0; f < floors; ++f) {
        const float y = 1 + f * FLOOR;
        for (int b = 0; b < 4; ++b) {
            const float a = b * BAY, w = (BAY - PANE) / 2;
            const float wy = y + (FLOOR - PANE) / 2;
            // front (z = 20), back (z = 0), left (x = 0), right (x = 20)
            parts.push_back(piece(ox + a, y, oz + 20 - WALL, BAY, FLOOR, WALL, wall, true));
            parts.push_back(piece(ox + a, y, oz, BAY, FLOOR, WALL, wall, true));
            parts.push_back(piece(ox, y, oz + a, WALL, FLOOR, BAY, wall, true));
            parts.push_back(piece(ox + 20 - WALL, y, oz + a, WALL, FLOOR, BAY, wall, true));
            const bool door = f == 0 && b == 1;
            if (door)
                parts.push_back(piece(ox + a + 1, y, oz + 20, 3, 3.5f, 0.3f, "door.bmp", false));
            else
                parts.push_back(piece(ox + a + w, wy, oz + 20, PANE, PANE, 0.3f, "window.bmp", false));
            parts.push_back(piece(ox + a + w, wy, oz - 0.3f, PANE, PANE, 0.3f, "window.bmp", false));
            parts.push_back(piece(ox - 0.3f, wy, oz + a + w, 0.3f, PANE, PANE, "window.bmp", false));
            parts.push_back(piece(ox + 20, wy, oz + a + w, 0.3f, PANE, PANE, "window.bmp", false));
        }
    }
    const float top = 1 + floors * FLOOR;
    for (int step = 0; step < 4; ++step) {
        const float inset = step * 2.5f;
        parts.push_back(piece(ox - 0.5f + inset, top + step * 1.2f, oz - 0.5f + inset,
                              21 - 2 * inset, 1.2f, 21 - 2 * inset, "roof.bmp", true));
    }
    parts.push_back(piece(ox + 14, top, oz + 4, 2, 7, 2, "stone.bmp", false));
    return parts;
}

void syntheticCity()
{
    buildings.clear();
    for (int i = 0; i < cityGridSize; ++i)
        for (int j = 0; j < cityGridSize; ++j)
            buildings.emplace_back(townhouse((i - cityGridSize / 2) * LOT_SPACING,
                                             (j - cityGridSize / 2) * LOT_SPACING,
                                             3 + (i * 7 + j * 3) % 3));
}

size_t componentCount()
{
    size_t n = 0;
    for (const Building& b : buildings)
        n += b.components.size();
    return n;
}

const char* onOff(bool flag)
{
    return flag ? "on" : "off";
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The back buffer as blue-green-red rows, bottom first, padded to 4 bytes,
// which is FreeImage's own layout.
std::vector<unsigned char> readFrame()
{
    std::vector<unsigned char> pixels(size_t(WINDOW_WIDTH * 3 + 3) / 4 * 4 * WINDOW_HEIGHT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

bool saveFrame(const std::vector<unsigned char>& pixels, const char* path)
{
    fipImage image(FIT_BITMAP, WINDOW_WIDTH, WINDOW_HEIGHT, 24);
    std::memcpy(image.accessPixels(), pixels.data(), pixels.size());
    return image.save(path);
}

size_t differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    const size_t row = size_t(WINDOW_WIDTH * 3 + 3) / 4 * 4;
    size_t count = 0;
    for (int y = 0; y < WINDOW_HEIGHT; ++y)
        for (int x = 0; x < WINDOW_WIDTH; ++x)
            count += std::memcmp(&a[y * row + x * 3], &b[y * row + x * 3], 3) != 0;
    return count;
}

// Time per frame of one way of drawing: wall time, and processor time of all
// threads (llvmpipe rasterises on several), which tells the cost apart from
// what other work on the machine does to the wall time.
struct PathTimes {
    double wall = 0, processor = 0;
    int frames = 0;
    std::vector<unsigned char> lastFrame;
};

void timeFrame(DrawPath path, PathTimes& times, bool keepPixels)
{
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    renderFrame(sessionFrame(), path);
    glFinish();
    times.processor += 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    times.wall += millisecondsSince(start);
    ++times.frames;
    if (keepPixels)
        times.lastFrame = readFrame();
}


}  // namespace

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();  // as the program does
    int frames = 100;
    unsigned seed = 7;
    double hold = 0;
    const char* grammar = nullptr;
    bool oneBuilding = false;
    const char* shot = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--frames") && more)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--glow"))
            glowOn = true;
        else if (!std::strcmp(argv[i], "--no-lines"))
            linesOn = false;
        else if (!std::strcmp(argv[i], "--no-textures"))
            texturesOn = false;
        else if (!std::strcmp(argv[i], "--no-lights"))
            lightsOn = false;
        else if (!std::strcmp(argv[i], "--building"))
            oneBuilding = true;
        else if (!std::strcmp(argv[i], "--grammar") && more)
            grammar = argv[++i];
        else if (!std::strcmp(argv[i], "--seed") && more)
            seed = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--shot") && more)
            shot = argv[++i];
        else if (!std::strcmp(argv[i], "--hold") && more)
            hold = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--turn") && i + 2 < argc) {
            viewRotX = float(std::atof(argv[++i]));
            viewRotY = float(std::atof(argv[++i]));
        } else if (!std::strcmp(argv[i], "--zoom") && more)
            viewZoom = float(std::atof(argv[++i]));
        else {
            const bool help = !std::strcmp(argv[i], "--help");
            std::fprintf(help ? stdout : stderr, USAGE, argv[0]);
            return help ? 0 : 2;
        }
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display (run under xvfb-run)\n");
        return 1;
    }
    int visualAttributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                              GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 24, 0};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), visualAttributes);
    if (!visual) {
        std::fprintf(stderr, "no double-buffered GL visual\n");
        return 1;
    }
    Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes attributes = {};
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    Window window = XCreateWindow(display, root, 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, 0, visual->depth,
                                  InputOutput, visual->visual, CWColormap, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    glXMakeCurrent(display, window, context);
    loadGlEntryPoints();

    initGraphics();
    setViewport(WINDOW_WIDTH, WINDOW_HEIGHT);

    seedRandom(seed);
    if (grammar) {
        loadGrammar(grammar, false);  // the figures, not the listing
        keyCommand(oneBuilding ? ' ' : 'c', 0, 0);
    }
    const bool synthetic = buildings.empty();
    if (synthetic)
        syntheticCity();
    std::printf("%s: %zu buildings, %zu components\n", synthetic ? "synthetic city" : grammar,
                buildings.size(), componentCount());

    // The first frame loads the textures, the first buffered one fills the
    // buffer; both are timed apart.
    auto start = std::chrono::steady_clock::now();
    renderFrame(sessionFrame(), DrawPath::Immediate);
    glFinish();
    std::printf("first frame (loads textures): %.1f ms\n", millisecondsSince(start));
    start = std::chrono::steady_clock::now();
    renderFrame(sessionFrame(), DrawPath::Buffered);
    glFinish();
    const SceneBufferStats stats = sceneBufferStats();
    std::printf("first buffered frame (fills the buffer, %.1f MB): %.1f ms\n",
                stats.bufferBytes / 1e6, millisecondsSince(start));

    PathTimes buffered, immediate;
    for (int i = 0; i < frames; ++i) {
        const bool last = i == frames - 1;
        timeFrame(DrawPath::Immediate, immediate, last);
        glXSwapBuffers(display, window);
        timeFrame(DrawPath::Buffered, buffered, last);
        glXSwapBuffers(display, window);
    }
    if (frames > 0) {
        std::printf("view: turned %g, %g degrees, zoom %g; glow %s, lines %s, textures %s, "
                    "lights %s; %d frames each way\n",
                    viewRotX, viewRotY, viewZoom, onOff(glowOn), onOff(linesOn), onOff(texturesOn),
                    onOff(lightsOn), frames);
        auto print = [](const char* name, const PathTimes& t) {
            std::printf("%-9s %8.2f ms a frame, %8.2f ms processor time\n", name,
                        t.wall / t.frames, t.processor / t.frames);
        };
        print("immediate", immediate);
        print("buffered", buffered);
        const SceneBufferStats last = sceneBufferStats();
        std::printf("buffered path drew %zu of %zu components (%zu hidden left out) in %zu batches\n",
                    last.drawnComponents, componentCount(), last.hiddenComponents, last.batches);
        std::printf("ratio (immediate / buffered): %.2f, processor time %.2f\n",
                    immediate.wall / buffered.wall, immediate.processor / buffered.processor);
        const size_t differing = differingPixels(immediate.lastFrame, buffered.lastFrame);
        if (differing == 0)
            std::printf("pixels: identical\n");
        else
            std::printf("pixels: %zu of %d differ\n", differing, WINDOW_WIDTH * WINDOW_HEIGHT);
        if (shot && !saveFrame(buffered.lastFrame, shot))
            std::fprintf(stderr, "cannot write %s\n", shot);
    }

    if (hold > 0)  // the last frame is on screen since its swap
        std::this_thread::sleep_for(std::chrono::duration<double>(hold));
    glXMakeCurrent(display, 0, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}

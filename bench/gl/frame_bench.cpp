// Frame time of the renderer for a city of 6 by 6 buildings, in a real
// double-buffered X window (run under Xvfb without a display):
//
//   build/marrowick_frame_bench [--frames N] [--glow] [--no-lines] [--no-textures]
//                               [--no-lights] [--grammar FILE [--building]] [--seed N]
//                               [--shot FILE.png] [--hold SECONDS]
//
// With --grammar the city is generated from that grammar (key 'c', or key ' '
// for one building with --building); without one, or when it yields nothing, a synthetic city of townhouses of about the
// same size is drawn. --shot saves the last frame; --hold keeps the window up
// afterwards so that a screenshot of the screen can be taken.
#include "engine/commands.h"
#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "engine/view_state.h"
#include "grammar/loader.h"
#include "render/scene.h"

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
    "          [--grammar FILE [--building]] [--seed N] [--shot FILE.png] [--hold SECONDS]\n";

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

// The back buffer as a PNG: read as blue-green-red rows, bottom first, padded
// to 4 bytes, which is FreeImage's own layout.
bool saveFrame(const char* path)
{
    fipImage image(FIT_BITMAP, WINDOW_WIDTH, WINDOW_HEIGHT, 24);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, GL_BGR, GL_UNSIGNED_BYTE, image.accessPixels());
    return image.save(path);
}

const char* onOff(bool flag)
{
    return flag ? "on" : "off";
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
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

    initGraphics();
    setViewport(WINDOW_WIDTH, WINDOW_HEIGHT);

    fillOperationTable();
    seedRandom(seed);
    if (grammar) {
        loadGrammar(grammar);
        keyCommand(oneBuilding ? ' ' : 'c', 0, 0);
    }
    const bool synthetic = buildings.empty();
    if (synthetic)
        syntheticCity();
    std::printf("%s: %zu buildings, %zu components\n", synthetic ? "synthetic city" : grammar,
                buildings.size(), componentCount());

    // The first frame loads the textures; it is timed apart.
    auto start = std::chrono::steady_clock::now();
    renderFrame();
    glFinish();
    std::printf("first frame (loads textures): %.1f ms\n", millisecondsSince(start));

    // Processor time of all threads (llvmpipe rasterises on several) tells
    // the cost apart from the wall time, which other work on the machine skews.
    const std::clock_t cpuStart = std::clock();
    double drawing = 0, whole = 0;
    for (int i = 0; i < frames; ++i) {
        start = std::chrono::steady_clock::now();
        renderFrame();
        glFinish();
        drawing += millisecondsSince(start);
        if (shot && i == frames - 1 && !saveFrame(shot))
            std::fprintf(stderr, "cannot write %s\n", shot);
        glXSwapBuffers(display, window);
        whole += millisecondsSince(start);
    }
    const double cpu = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    if (frames > 0)
        std::printf("frame (glow %s, lines %s, textures %s, lights %s; %d frames): "
                    "%.2f ms drawn, %.2f ms with buffer swap, %.2f ms processor time\n",
                    onOff(glowOn), onOff(linesOn), onOff(texturesOn), onOff(lightsOn), frames,
                    drawing / frames, whole / frames, cpu / frames);

    if (hold > 0)  // the last frame is on screen since its swap
        std::this_thread::sleep_for(std::chrono::duration<double>(hold));
    glXMakeCurrent(display, 0, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}

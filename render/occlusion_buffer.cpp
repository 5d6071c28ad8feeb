#include "render/occlusion_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// How far inside a quadrilateral a pixel centre must lie to count as covered,
// in steps of the grid GL snaps window positions to: snapping moves an edge by
// at most half a step, single precision far less.
constexpr double INSIDE_STEPS = 2;
const float UNCOVERED = std::numeric_limits<float>::infinity();

}  // namespace

void OcclusionBuffer::reset(int w, int h, int begin, int end, double snapStep)
{
    insideMargin = INSIDE_STEPS * snapStep;
    width = std::max(w, 0);
    height = std::max(h, 0);
    rowBegin = std::clamp(begin, 0, height);
    rowEnd = std::clamp(end, rowBegin, height);
    blocksX = (width + BLOCK - 1) / BLOCK;
    blocksY = (rowEnd - rowBegin + BLOCK - 1) / BLOCK;
    depth.assign(size_t(width) * (rowEnd - rowBegin), UNCOVERED);
    blockDepth.assign(size_t(blocksX) * blocksY, UNCOVERED);
    blockStale.assign(size_t(blocksX) * blocksY, 0);
}

bool OcclusionBuffer::hides(const ScreenRect& r, double nearest)
{
    const double limit = nearest - WINDOW_DEPTH_ROOM;
    if (r.x0 < 0 || r.y0 < 0 || r.x1 > width || r.y1 > height || r.x0 >= r.x1 || r.y0 >= r.y1)
        return false;
    // Rows counted from the band's bottom; none in the band hides it there.
    const int top = std::min(r.y1, rowEnd) - rowBegin, bottom = std::max(r.y0, rowBegin) - rowBegin;
    if (bottom >= top)
        return true;
    for (int by = bottom / BLOCK; by <= (top - 1) / BLOCK; ++by)
        for (int bx = r.x0 / BLOCK; bx <= (r.x1 - 1) / BLOCK; ++bx) {
            if (deepestOfBlock(bx, by) < limit)
                continue;  // the whole block is covered nearer
            // The block as a whole is not; the part of it in the rect may be.
            const int x0 = std::max(r.x0, bx * BLOCK), x1 = std::min(r.x1, (bx + 1) * BLOCK);
            const int y0 = std::max(bottom, by * BLOCK), y1 = std::min(top, (by + 1) * BLOCK);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    if (!(depth[size_t(y) * width + x] < limit))
                        return false;
        }
    return true;
}

void OcclusionBuffer::addQuad(const double c[4][3])
{
    double deepest = c[0][2], left = c[0][0], right = c[0][0], bottom = c[0][1], top = c[0][1];
    for (int i = 1; i < 4; ++i) {
        deepest = std::max(deepest, c[i][2]);
        left = std::min(left, c[i][0]);
        right = std::max(right, c[i][0]);
        bottom = std::min(bottom, c[i][1]);
        top = std::max(top, c[i][1]);
    }
    // Clamped before the conversion: corners may lie far beyond any int.
    const int y0 = std::max(rowBegin, int(std::floor(std::clamp(bottom, 0.0, double(height)))));
    const int y1 = std::min(rowEnd, int(std::ceil(std::clamp(top, 0.0, double(height - 1)))) + 1);
    const int xMin = int(std::floor(std::clamp(left, 0.0, double(width))));
    const int xMax = int(std::ceil(std::clamp(right, 0.0, double(width - 1)))) + 1;
    if (y0 >= y1 || xMin >= xMax)
        return;

    // Edge i runs from corner i to corner i + 1 with the inside on its left:
    // (b - a) x (p - a) >= margin * |b - a|, which bounds the centre's x on
    // each row from one side: dy * px <= dx * (py - a.y) + dy * a.x - need.
    struct Edge {
        double dx, dy, ax, ay, need;
    } edges[4];
    for (int i = 0; i < 4; ++i) {
        const double* a = c[i];
        const double* b = c[(i + 1) % 4];
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        edges[i] = {dx, dy, a[0], a[1], insideMargin * std::sqrt(dx * dx + dy * dy)};
    }
    const float value = float(deepest + WINDOW_DEPTH_ROOM);
    for (int y = y0; y < y1; ++y) {
        const double py = y + 0.5;
        double low = xMin + 0.5, high = xMax - 0.5;  // centres' x range still possible
        for (const Edge& e : edges) {
            const double rest = e.dx * (py - e.ay) + e.dy * e.ax - e.need;
            if (e.dy < 0)
                low = std::max(low, rest / e.dy);
            else if (e.dy > 0)
                high = std::min(high, rest / e.dy);
            else if (rest < 0)
                low = high + 1;
        }
        const int x0 = std::max(xMin, int(std::ceil(low - 0.5)));
        const int x1 = std::min(xMax, int(std::floor(high - 0.5)) + 1);
        if (x0 >= x1)
            continue;
        float* row = &depth[size_t(y - rowBegin) * width];
        for (int x = x0; x < x1; ++x)
            row[x] = std::min(row[x], value);
        char* stale = &blockStale[size_t((y - rowBegin) / BLOCK) * blocksX];
        for (int bx = x0 / BLOCK; bx <= (x1 - 1) / BLOCK; ++bx)
            stale[bx] = 1;
    }
}

float OcclusionBuffer::deepestOfBlock(int bx, int by)
{
    const size_t block = size_t(by) * blocksX + bx;
    if (blockStale[block]) {
        float deepest = 0;
        for (int y = by * BLOCK; y < std::min(rowEnd - rowBegin, (by + 1) * BLOCK); ++y)
            for (int x = bx * BLOCK; x < std::min(width, (bx + 1) * BLOCK); ++x)
                deepest = std::max(deepest, depth[size_t(y) * width + x]);
        blockDepth[block] = deepest;
        blockStale[block] = 0;
    }
    return blockDepth[block];
}

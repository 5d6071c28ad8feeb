// What the frame drawn so far certainly hides: for every pixel of the
// viewport, a depth that a filled face already drawn there lies no deeper
// than. A component all of whose pixels lie behind those depths cannot change
// the picture (with the depth test GL_LESS, the nearest fragment wins wherever
// it was drawn in the order), so it need not be drawn.
#pragma once

#include <climits>
#include <vector>

// How far GL's window depth of a fragment may lie from the exact one, either
// way: single precision near depth 1 errs by about 1e-7.
constexpr double WINDOW_DEPTH_ROOM = 1e-5;

// Pixels [x0, x1) by [y0, y1) counted from the viewport's lower left corner.
struct ScreenRect {
    int x0, y0, x1, y1;
};

class OcclusionBuffer {
public:
    // All pixels of a width by height viewport uncovered. The buffer may keep
    // a band of rows [rowBegin, rowEnd) only; bands are independent, so each
    // can be filled on its own thread. GL snaps window positions to a grid of
    // snapStep pixels (GL_SUBPIXEL_BITS); 1/16 is the coarsest GL allows.
    void reset(int width, int height, int rowBegin = 0, int rowEnd = INT_MAX,
               double snapStep = 1.0 / 16);

    // Whether every pixel of the rect in the buffer's band is covered deeper
    // than nothing below depth. A rect reaching beyond the viewport is never
    // hidden: what a frame draws there is not known.
    bool hides(const ScreenRect& rect, double depth);

    // A drawn, filled, convex quadrilateral, corners counter-clockwise in
    // viewport coordinates (x, y, depth): the pixels of the band whose centres
    // lie inside it by a safe margin are covered no deeper than its deepest
    // corner.
    void addQuad(const double corners[4][3]);

private:
    static constexpr int BLOCK = 8;  // pixels per side of a block of blockDepth

    float deepestOfBlock(int bx, int by);

    int width = 0, height = 0, blocksX = 0, blocksY = 0;
    int rowBegin = 0, rowEnd = 0;   // the band kept, within [0, height)
    double insideMargin = 0;        // pixels: how far inside a quad a covered centre lies
    std::vector<float> depth;       // per pixel of the band, rows from its bottom; +inf when uncovered
    std::vector<float> blockDepth;  // per block of the band: the deepest of its pixels, unless stale
    std::vector<char> blockStale;   // per block: pixels changed since blockDepth was taken
};

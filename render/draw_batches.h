// An order of drawing that gives the same picture as drawing component after
// component, with far fewer changes between the fill and the outline state.
//
// Two draws whose fragments fall on different pixels give the same picture in
// either order. So the components go into batches: each batch draws all its
// fills, then all its outlines. A component joins the batch after the last
// one holding an earlier component whose screen rect meets its own; within a
// batch no two rects meet, and draws that may share a pixel keep their order.
#pragma once

#include "render/occlusion_buffer.h"

#include <vector>

class BatchGrid {
public:
    // A width by height viewport with no component placed.
    void reset(int width, int height);

    // The batch of the next component in drawing order, whose fragments all
    // lie in rect (which may reach beyond the viewport).
    int place(const ScreenRect& rect);

private:
    static constexpr int CELL = 8;  // pixels per side of a cell

    int cellsX = 0, cellsY = 0;
    std::vector<int> lastBatch;  // per cell: the last batch touching it, or -1
};

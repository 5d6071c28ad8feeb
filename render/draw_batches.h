// An order of drawing that gives the same picture as drawing component after
// component, with far fewer changes between the fill and the outline state.
//
// With the depth test GL_LESS a pixel keeps the nearest of its fragments and,
// among equally near ones, the first drawn. So two draws give the same
// picture in either order unless they can put fragments of the same depth on
// the same pixel: unless their screen rects meet and their depth ranges meet.
// The components go into batches, each drawn as all its fills, then all its
// outlines: a component joins the batch after the last one holding an earlier
// component it could tie with, so draws that could tie keep their order.
#pragma once

#include "render/occlusion_buffer.h"

#include <vector>

class BatchGrid {
public:
    // A width by height viewport with no component placed.
    void reset(int width, int height);

    // The batch of the next component in drawing order, whose fragments all
    // lie in rect (which may reach beyond the viewport) at window depths in
    // [nearest, deepest].
    int place(const ScreenRect& rect, double nearest, double deepest);

private:
    static constexpr int CELL = 8;  // pixels per side of a cell

    struct Placed {
        int batch;
        double nearest, deepest;
    };

    struct Cell {
        std::vector<Placed> placed;  // what was placed over it, in order
        int highest = -1;            // the highest batch among them
    };

    int cellsX = 0, cellsY = 0;
    std::vector<Cell> cells;
};

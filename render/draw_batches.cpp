#include "render/draw_batches.h"

#include <algorithm>

void BatchGrid::reset(int width, int height)
{
    cellsX = std::max(1, (width + CELL - 1) / CELL);
    cellsY = std::max(1, (height + CELL - 1) / CELL);
    cells.resize(size_t(cellsX) * cellsY);
    for (Cell& cell : cells) {
        cell.placed.clear();
        cell.highest = -1;
    }
}

// Rects that meet share a cell; a rect beyond the viewport is clamped onto its
// edge cells, so two that meet out there still share one.
int BatchGrid::place(const ScreenRect& r, double nearest, double deepest)
{
    auto cell = [](int pixel, int cells) { return std::clamp(pixel < 0 ? 0 : pixel / CELL, 0, cells - 1); };
    const int x0 = cell(r.x0, cellsX), x1 = cell(r.x1 - 1, cellsX);
    const int y0 = cell(r.y0, cellsY), y1 = cell(r.y1 - 1, cellsY);
    int batch = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const Cell& cell = cells[size_t(y) * cellsX + x];
            if (cell.highest < batch)
                continue;  // nothing here can raise it
            // Latest first: the highest batches were mostly placed last.
            for (auto earlier = cell.placed.rbegin(); earlier != cell.placed.rend(); ++earlier)
                if (earlier->batch >= batch && earlier->nearest <= deepest && nearest <= earlier->deepest) {
                    batch = earlier->batch + 1;
                    if (earlier->batch == cell.highest)
                        break;
                }
        }
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            Cell& cell = cells[size_t(y) * cellsX + x];
            cell.placed.push_back({batch, nearest, deepest});
            cell.highest = std::max(cell.highest, batch);
        }
    return batch;
}

#include "render/draw_plan.h"

#include "base/task_pool.h"

#include <algorithm>
#include <cmath>

// Derived from boxVertices' faces: bottom, top, back, front, left, right.
const int FACE_CORNERS[6][4] = {{0, 1, 5, 4}, {6, 7, 3, 2}, {2, 3, 1, 0},
                                {4, 5, 7, 6}, {4, 6, 2, 0}, {1, 3, 7, 5}};

namespace {

// Window coordinates far beyond any viewport, kept within int.
constexpr double FAR_PIXELS = 1 << 24;
// A face counts as filling pixels only when GL cannot doubt it faces the eye:
// each triangle GL may split it into covers at least this many square pixels.
constexpr double CERTAIN_AREA = 0.5;
// A face counts only on its own: along a seam between the faces of two
// components GL may leave a pixel open, so only a face's inside is certainly
// covered. Faces smaller than this many square pixels hide next to nothing.
constexpr double OCCLUDER_AREA = 4;
// Window depth within which a face is certainly not clipped by the far plane.
constexpr double FAR_DEPTH = 1 - 1e-6;

double cross(const double* a, const double* b, const double* c)  // twice the signed area of a, b, c
{
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

}  // namespace

// The box's corners in viewport coordinates (x, y, depth); false when one is
// not certainly in front of the near plane.
bool DrawPlan::cornersInViewport(const BoxPlacement& placement, const ViewFrustum& view,
                                 Corners& window)
{
    if (!placement.cornersKnown)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (!view.toWindow(placement.corners[i], window[i].data()))
            return false;
        window[i][0] -= view.viewportX();
        window[i][1] -= view.viewportY();
    }
    return true;
}

void DrawPlan::addCandidate(size_t component, const BoxPlacement& placement,
                            const ViewFrustum& view, double margin)
{
    Candidate candidate{component, {0, 0, 0, 0}, -HUGE_VAL, HUGE_VAL, false, true};
    Corners& window = windowCorners.emplace_back();
    if (cornersInViewport(placement, view, window)) {
        double left = HUGE_VAL, right = -HUGE_VAL, bottom = HUGE_VAL, top = -HUGE_VAL;
        double nearest = HUGE_VAL, deepest = -HUGE_VAL;
        for (const auto& corner : window) {
            left = std::min(left, corner[0]);
            right = std::max(right, corner[0]);
            bottom = std::min(bottom, corner[1]);
            top = std::max(top, corner[1]);
            nearest = std::min(nearest, corner[2]);
            deepest = std::max(deepest, corner[2]);
        }
        auto pixel = [](double v) { return std::clamp(v, -FAR_PIXELS, FAR_PIXELS); };
        candidate.rect = {int(std::floor(pixel(left - margin))), int(std::floor(pixel(bottom - margin))),
                          int(std::ceil(pixel(right + margin))) + 1, int(std::ceil(pixel(top + margin))) + 1};
        candidate.nearest = nearest;
        candidate.deepest = deepest;
        candidate.bounded = true;
    } else {
        // Anywhere in the view, and a little beyond its edges.
        const int reach = int(std::ceil(margin)) + 1;
        candidate.rect = {-reach, -reach, view.viewportWidth() + reach, view.viewportHeight() + reach};
    }
    candidates.push_back(candidate);
}

// Nearest first, so that what is nearer can hide what lies behind it. A
// component is hidden when it is in every band; the bands are filled apart.
// Each adds the faces of every component, drawn or not: a hidden one's faces
// lie where it was found hidden, behind what covers them already, so they
// change nothing, and each band ends as it would with only drawn ones added.
void DrawPlan::cullHidden(const std::vector<BoxPlacement>& placements, const ViewFrustum& view,
                          const PlanOptions& options)
{
    order.resize(candidates.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return candidates[a].nearest < candidates[b].nearest; });

    // A few candidates are not worth a thread.
    const int width = view.viewportWidth(), height = view.viewportHeight();
    const int bandCount = candidates.size() < 256 ? 1 : std::clamp(options.threads, 1, std::max(1, height / 64));
    const std::vector<int> cuts = bandCuts(width, height, bandCount);
    bands.resize(size_t(bandCount));
    hiddenInBand.resize(size_t(bandCount));
    for (int b = 0; b < bandCount; ++b) {
        bands[b].reset(width, height, cuts[b], cuts[b + 1], options.snapStep);
        hiddenInBand[b].assign(candidates.size(), 0);
    }
    // On the process's helpers; band 0 on this thread while they work.
    TaskPool pool(bandCount);
    std::vector<std::future<void>> others;
    for (int b = 1; b < bandCount; ++b)
        others.push_back(pool.submit([this, b, &placements] { cullHiddenInBand(size_t(b), placements); }));
    cullHiddenInBand(0, placements);
    for (std::future<void>& band : others)
        pool.take(band);

    for (size_t i = 0; i < candidates.size(); ++i) {
        bool hidden = candidates[i].bounded;
        for (int b = 0; b < bandCount && hidden; ++b)
            hidden = hiddenInBand[b][i];
        if (hidden) {
            candidates[i].drawn = false;
            ++hiddenCount;
        }
    }
}

std::vector<size_t> DrawPlan::hiddenComponents() const
{
    std::vector<size_t> hidden;
    for (const Candidate& candidate : candidates)
        if (!candidate.drawn)
            hidden.push_back(candidate.component);
    std::sort(hidden.begin(), hidden.end());
    return hidden;
}

// Rows where bands meet, from 0 to height, so that each band has about as
// many candidates' pixels to test and cover: the sky above a city takes few.
std::vector<int> DrawPlan::bandCuts(int width, int height, int bandCount) const
{
    std::vector<double> weight(size_t(height) + 1, 0);  // per row, as differences
    for (const Candidate& candidate : candidates) {
        const ScreenRect& r = candidate.rect;
        const int y0 = std::clamp(r.y0, 0, height), y1 = std::clamp(r.y1, 0, height);
        const double across = std::clamp(r.x1, 0, width) - std::clamp(r.x0, 0, width);
        if (!candidate.bounded || y0 >= y1 || across <= 0)
            continue;
        weight[size_t(y0)] += across;
        weight[size_t(y1)] -= across;
    }
    double total = 0, running = 0;
    for (int y = 0; y < height; ++y) {
        running += weight[size_t(y)];
        weight[size_t(y)] = running;
        total += running;
    }
    std::vector<int> cuts{0};
    double sum = 0;
    for (int y = 0; y < height && int(cuts.size()) < bandCount; ++y) {
        sum += weight[size_t(y)];
        if (sum >= total * double(cuts.size()) / bandCount)
            cuts.push_back(y + 1);
    }
    while (int(cuts.size()) <= bandCount)
        cuts.push_back(height);
    return cuts;
}

void DrawPlan::cullHiddenInBand(size_t band, const std::vector<BoxPlacement>& placements)
{
    OcclusionBuffer& occlusion = bands[band];
    std::vector<char>& hidden = hiddenInBand[band];
    for (size_t i : order) {
        const Candidate& candidate = candidates[i];
        if (!candidate.bounded)
            continue;
        hidden[i] = occlusion.hides(candidate.rect, candidate.nearest);
        const BoxPlacement& placement = placements[candidate.component];
        addOccluders(occlusion, windowCorners[i], placement.hollow ? 0 : placement.faceMask);
    }
}

void DrawPlan::addOccluders(OcclusionBuffer& occlusion, const Corners& window, unsigned char faceMask)
{
    for (int f = 0; f < 6; ++f) {
        if (!(faceMask >> f & 1))
            continue;
        double quad[4][3];
        bool usable = true;
        for (int v = 0; v < 4; ++v) {
            const double* corner = window[FACE_CORNERS[f][v]].data();
            usable = usable && corner[2] > 0 && corner[2] < FAR_DEPTH;
            std::copy(corner, corner + 3, quad[v]);
        }
        // Counter-clockwise in the window, by a clear margin for either diagonal
        // GL splits it along; culled or doubtful faces fill nothing certain.
        double doubleArea = 0;
        for (int skip = 0; skip < 4 && usable; ++skip) {
            const double* t[3];
            for (int v = 0, n = 0; v < 4; ++v)
                if (v != skip)
                    t[n++] = quad[v];
            const double twice = cross(t[0], t[1], t[2]);
            usable = twice > 2 * CERTAIN_AREA;
            doubleArea += twice;  // each diagonal's pair of triangles sums to the quad
        }
        usable = usable && doubleArea / 4 >= OCCLUDER_AREA;
        if (usable)
            occlusion.addQuad(quad);
    }
}

void DrawPlan::make(const std::vector<BoxGroup>& groups, const std::vector<BoxPlacement>& placements,
                    const ViewFrustum& view, const PlanOptions& options)
{
    candidates.clear();
    windowCorners.clear();
    drawnCount = hiddenCount = batchesUsed = 0;
    for (const BoxGroup& group : groups) {
        const ViewFrustum::Side side = view.classify(group.box);
        if (side == ViewFrustum::OUTSIDE)
            continue;
        for (size_t k = group.begin; k < group.end; ++k)
            if (side == ViewFrustum::INSIDE || view.classify(placements[k].box) != ViewFrustum::OUTSIDE)
                addCandidate(k, placements[k], view, options.marginPixels);
    }

    if (options.cullHidden)
        cullHidden(placements, view, options);

    for (std::vector<size_t>& batch : batchList)
        batch.clear();
    if (options.batch)
        grid.reset(view.viewportWidth(), view.viewportHeight());
    for (const Candidate& candidate : candidates) {
        if (!candidate.drawn)
            continue;
        // Without the depth test to decide, every pair that meets keeps its order.
        const double nearest = options.depthOrders ? candidate.nearest - WINDOW_DEPTH_ROOM : -HUGE_VAL;
        const double deepest = options.depthOrders ? candidate.deepest + WINDOW_DEPTH_ROOM : HUGE_VAL;
        const size_t batch = options.batch ? size_t(grid.place(candidate.rect, nearest, deepest)) : drawnCount;
        if (batch >= batchList.size())
            batchList.resize(batch + 1);
        batchList[batch].push_back(candidate.component);
        batchesUsed = std::max(batchesUsed, batch + 1);
        ++drawnCount;
    }
    batchList.resize(batchesUsed);
}

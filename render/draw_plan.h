// Which components a frame draws and in what order, chosen so that the
// picture is exactly that of drawing them all one after the other:
// - components wholly outside the view are left out;
// - components that already drawn filled faces certainly hide are left out
//   (render/occlusion_buffer.h);
// - the rest go into batches, each drawn as all its fills then all its
//   outlines, where draws that may share a pixel keep their order
//   (render/draw_batches.h).
#pragma once

#include "render/draw_batches.h"
#include "render/occlusion_buffer.h"
#include "render/view_frustum.h"

#include <array>
#include <cstddef>
#include <vector>

// Where a component's box lies under the navigation transform.
struct BoxPlacement {
    Bounds box;               // axis-aligned, widened for rounding; NaN when not known
    bool cornersKnown;        // all of the component's values are finite
    float corners[8][3];      // corner i is the box's corner size * (i & 1, i & 2, i & 4)
    unsigned char faceMask;   // bit f: face f of boxVertices has area
    bool hollow = false;      // a roof: its faces are not its box's, so it hides nothing
};

// One building: its components' placements [begin, end) and their union.
struct BoxGroup {
    size_t begin, end;
    Bounds box;
};

// The corners of face f of boxVertices, in its vertex order.
extern const int FACE_CORNERS[6][4];

struct PlanOptions {
    double marginPixels = 0;   // how far a component's fragments reach beyond its box
    bool depthOrders = false;  // a pixel keeps its nearest fragment, the first among equals
    bool cullHidden = false;   // and a drawn fill covers its pixels whatever else is set
    bool batch = false;        // fills and outlines may be grouped
    int threads = 1;           // how many may look for hidden components, each in a band of rows
    double snapStep = 1.0 / 16;  // pixels: the grid GL snaps window positions to
};

class DrawPlan {
public:
    void make(const std::vector<BoxGroup>& groups, const std::vector<BoxPlacement>& placements,
              const ViewFrustum& view, const PlanOptions& options);

    // Component indices; each batch draws all fills, then all outlines, in
    // its order. Without batching, one component per batch, in list order.
    const std::vector<std::vector<size_t>>& batches() const { return batchList; }
    size_t drawn() const { return drawnCount; }
    size_t hidden() const { return hiddenCount; }  // left out as hidden
    std::vector<size_t> hiddenComponents() const;  // which, in ascending order
    size_t batchCount() const { return batchesUsed; }

private:
    struct Candidate {
        size_t component;
        ScreenRect rect;      // where its fragments fall, viewport coordinates
        double nearest;       // window depth of its nearest corner
        double deepest;       // and of its deepest
        bool bounded;         // rect and nearest hold: every corner in front of the near plane
        bool drawn;
    };

    // A box's corners in viewport coordinates (x, y, depth).
    using Corners = std::array<std::array<double, 3>, 8>;

    static bool cornersInViewport(const BoxPlacement& placement, const ViewFrustum& view,
                                  Corners& window);
    void addCandidate(size_t component, const BoxPlacement& placement, const ViewFrustum& view,
                      double margin);
    void cullHidden(const std::vector<BoxPlacement>& placements, const ViewFrustum& view,
                    const PlanOptions& options);
    void cullHiddenInBand(size_t band, const std::vector<BoxPlacement>& placements);
    std::vector<int> bandCuts(int width, int height, int bandCount) const;
    static void addOccluders(OcclusionBuffer& occlusion, const Corners& window, unsigned char faceMask);

    std::vector<Candidate> candidates;
    std::vector<Corners> windowCorners;  // per candidate, when bounded
    std::vector<size_t> order;
    std::vector<OcclusionBuffer> bands;
    std::vector<std::vector<char>> hiddenInBand;  // per band, per candidate
    BatchGrid grid;
    std::vector<std::vector<size_t>> batchList;
    size_t drawnCount = 0, hiddenCount = 0, batchesUsed = 0;
};

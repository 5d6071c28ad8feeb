// Which boxes can put pixels into the current view. Read from GL's matrices
// and viewport in force, so it holds for whatever camera set them up.
#pragma once

// An axis-aligned box in the coordinates the current model-view matrix takes:
// min x, y, z, then max x, y, z. A box with a coordinate that is not finite
// can be anywhere, and is never found outside.
using Bounds = float[6];

class ViewFrustum {
public:
    enum Side { OUTSIDE, PARTLY, INSIDE };

    // The view of the matrices and viewport in force, widened on every side by
    // marginPixels, which must cover how far a wide line reaches beyond its
    // geometry. With a viewport of no area or matrices that are not finite it
    // finds every box PARTLY inside, so that nothing is left out.
    static ViewFrustum current(double marginPixels);

    // OUTSIDE only when no point of the box is in the widened view, with room
    // for the rounding of GL's own single-precision transform.
    Side classify(const Bounds box) const;

    // Window coordinates of a point (x, y in pixels from the lower left corner
    // of the window, depth in [0, 1]); false when the point is not in front of
    // the near plane with room to spare, where no window position is certain.
    bool toWindow(const float point[3], double window[3]) const;

    bool isUsable() const { return usable; }
    int viewportX() const { return viewport[0]; }
    int viewportY() const { return viewport[1]; }
    int viewportWidth() const { return viewport[2]; }
    int viewportHeight() const { return viewport[3]; }

private:
    bool usable = false;
    double planes[6][4] = {};  // a point p is inside when a·p + d >= 0 for all six (a, d)
    double rows[4][4] = {};    // projection * model-view
    int viewport[4] = {0, 0, 0, 0};
};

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

private:
    bool usable = false;
    double planes[6][4] = {};  // a point p is inside when a·p + d >= 0 for all six (a, d)
};

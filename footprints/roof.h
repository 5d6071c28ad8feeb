// Roofs on any outline: a polygon with holes, a kind, an angle and an
// overhang make the roof's triangles, each with the kind of face it lies in.
//
// The roof lies in the outline's own frame (x, z as the polygon's points, y
// up), its eaves on the outline at y = 0: an overhang first moves the
// outline out by that much (footprints/straight_skeleton.h) and lowers the
// roof so that its slopes run on through y = 0 over the old outline.
//
// - hip: every edge of the outline rises at the angle, so each point of the
//   roof stands tan(angle) times its distance from the outline (its
//   straight skeleton); courtyards get eaves of their own.
// - gable: the hip, with the end of each level ridge that a three-cornered
//   hip face closes carried out to the outline over a vertical gable end.
// - shed: one plane, high at the least z and falling towards +z at the
//   angle, y = 0 along the outline's greatest z; vertical walls close it
//   round every ring.
// - pyramid: on a convex outline without holes, a face from each edge up to
//   one apex over the outline's centroid, as high as the angle makes the
//   face over the farthest edge; on any other outline it is made as a hip.
// - flat: the outline itself at y = 0, facing up; every kind at angle 0.
// Hip, gable, shed and pyramid close the roof from below with the outline
// at their lowest height, facing down.
//
// A roof that cannot be made (an outline no skeleton can be made of, one
// with edges nearly touching, more points than MAX_SKELETON_POINTS) is made
// flat, and says why.
#pragma once

#include "footprints/footprint.h"

#include <string>
#include <vector>

enum RoofKind : unsigned char { ROOF_HIP, ROOF_GABLE, ROOF_SHED, ROOF_PYRAMID, ROOF_FLAT };

enum RoofFaceKind : unsigned char {
    ROOF_FACE_SLOPE,  // a sloping face over an edge of the outline (the shed's one plane too)
    ROOF_FACE_GABLE,  // a gable's vertical end, or a shed's wall
    ROOF_FACE_FLAT,   // a flat roof's top
    ROOF_FACE_EAVE,   // the underside, facing down
};

struct RoofPoint {
    double x, y, z;
};

struct RoofTriangle {
    RoofPoint corner[3];  // counter-clockwise seen from outside
    int face;             // triangles of one planar face share it
    RoofFaceKind kind;
};

struct Roof {
    RoofKind kind = ROOF_FLAT;  // what was made: a pyramid on a concave outline is a hip, a failure flat
    std::vector<RoofTriangle> triangles;
    std::string failure;  // why the kind asked for could not be made; "" when it was (or only turned to hip)
};

// Angle in degrees, taken into 0 to 89; overhang in the outline's units, 0
// where negative or no number.
Roof makeRoof(const FootprintPolygon& outline, RoofKind kind, double angle, double overhang);

// Snapping to a millimetre grid (so that CGAL's exact fallbacks work on
// short numbers), dropping points that nearly go straight on, then the
// checks of preparePolygon and one more: no corner nearer than
// ROOF_NEAR_TOUCH to an edge it does not end; every point within
// ROOF_REACH. "" and the polygon in out when
// it is fit for a skeleton, else why not.
constexpr double ROOF_NEAR_TOUCH = 0.005;  // metres
// Outlines lie around their data's centre: no city reaches this far, and
// CGAL's arithmetic wants finite numbers well inside the float range.
constexpr double ROOF_REACH = 1e7;  // metres from the origin
std::string roofOutline(const FootprintPolygon& polygon, FootprintPolygon& out);

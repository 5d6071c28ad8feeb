// The computational geometry that roofs on an outline need, done by CGAL
// behind plain types: the interior straight skeleton of a polygon with
// holes, the polygon moved outward by a distance, and its triangulation.
// Only footprints/straight_skeleton.cpp includes CGAL (its headers are
// heavy to compile).
//
// Every function takes a polygon that is strictly simple: rings cleaned and
// turned as footprints/footprint.h says, no two edges meeting but neighbours
// at their shared point, no point nearly touching another edge
// (roofOutline in footprints/roof.h makes one). CGAL has no answer, or a
// very slow one, for others.
#pragma once

#include "footprints/footprint.h"

#include <cstddef>
#include <string>
#include <vector>

// A point of the skeleton: a corner of the outline (distance 0) or a node
// inside, where the outline moving inward at one speed reached it.
struct SkeletonPoint {
    double x, z;
    double distance;  // how far each edge that meets here had moved; > 0 inside
};

// The region one edge of the outline sweeps as it moves in: corners[0] to
// corners[1] is that edge, the rest are nodes; counter-clockwise seen from
// above.
struct SkeletonFace {
    std::vector<int> corners;  // into StraightSkeleton::points
};

struct StraightSkeleton {
    std::vector<SkeletonPoint> points;
    std::vector<SkeletonFace> faces;  // one per edge of every ring
};

// Points of all the rings that a skeleton is computed for: its work grows
// with their square; a city's largest buildings have a few thousand.
constexpr std::size_t MAX_SKELETON_POINTS = 4000;

// The skeleton of polygon in out: "" when made, else why not. The work is
// bounded by events, not time: a run that takes more events than a polygon
// of its size can need is given up, as one where CGAL finds no skeleton.
std::string straightSkeleton(const FootprintPolygon& polygon, StraightSkeleton& out);

// The polygon moved outward by distance > 0 with mitred corners: the outer
// ring grows (a narrow mouth it closes becomes a hole), holes shrink (and
// may split or go). "" when made, else why not.
std::string offsetPolygon(const FootprintPolygon& polygon, double distance, FootprintPolygon& out);

// The turn from a to b to c in a plane's coordinates, exactly: 1 to the
// left (counter-clockwise), -1 to the right, 0 on one line.
int turnSign(double ax, double ay, double bx, double by, double cx, double cy);

// Triangles covering the polygon (its holes left open): indices into
// points, three per triangle, counter-clockwise seen from above. points
// are the polygon's own corners. "" when made, else why not.
std::string triangulatePolygon(const FootprintPolygon& polygon, std::vector<FootprintPoint>& points,
                               std::vector<int>& triangles);

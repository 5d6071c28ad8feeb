// Building outlines read from a user's file (footprints/footprint_file.h),
// in metres in a local transverse Mercator around the data's centre, in the
// program's frame: x east, y up, z south (z = -north). An outline lies in
// the x-z plane.
//
// Every ring has been cleaned before anything else sees it: no two
// consecutive points alike, no spike (a point where the outline turns
// straight back) and no point on the straight line through its neighbours,
// at least 3 points, the closing point not repeated. Seen from above (from
// +y, north up), outer rings run counter-clockwise and holes clockwise; in
// (x, z) numbers that is a negative shoelace sum for an outer ring.
#pragma once

#include "base/outline.h"

#include <string>
#include <vector>

// x metres east of the origin, z metres south of it.
using FootprintPoint = OutlinePoint;
using FootprintRing = OutlineRing;
using FootprintPolygon = OutlinePolygon;

struct Footprint {
    long number = 0;   // its place among the file's features (GeoJSON) or areas (OpenStreetMap), from 0
    std::string id;    // the feature's "id", or "w<way>" / "r<relation>"; empty when it has none
    std::vector<FootprintPolygon> polygons;  // one, or several for a MultiPolygon or a relation
    double height = 0;     // tag height in metres; 0 where missing or not a number
    double levels = 0;     // tag building:levels; 0 likewise
    double minHeight = 0;  // tag min_height in metres; 0 likewise
};

// A tag's value as a number: the number it starts with, after blanks, so
// "12 m" and "12.5m" read 12 and 12.5 (units are not converted: "40 ft" is
// 40); 0 when it starts with no number or the number is negative, infinite
// or not a number.
double footprintTagNumber(const std::string& value);

// The box of a footprint that a grammar starts from: x along its longest
// outer edge, z across, the rectangle that holds every outer ring.
struct FootprintBox {
    double corner[2];  // (x, z) of the rectangle's corner at its least x and z along its own axes
    double angle;      // degrees about y that turn the box's x axis onto the longest edge
    double length;     // along the longest edge
    double depth;      // across it
};

FootprintBox footprintBox(const Footprint& footprint);

// The footprint's polygons in the box's own frame: x along the box's x from
// its corner, z likewise, so that every outer ring lies within (0, 0) to
// (length, depth). A turn keeps the rings' directions.
std::vector<FootprintPolygon> footprintInBox(const Footprint& footprint, const FootprintBox& box);

// Cleaning and checking the rings of an outline before anything else sees
// them (footprints/footprint.h says what a clean ring is). Geometry from a
// file is hostile: a check that fails names the reason in words that follow
// "skipped: ".
#pragma once

#include "footprints/footprint.h"

#include <cstddef>
#include <string>

// Points in all the rings of one footprint. The crossing check compares edges
// whose boxes overlap, every pair in the worst case: 10,000 points take
// about 0.2 s there; the largest buildings mapped have a few thousand.
constexpr std::size_t MAX_FOOTPRINT_POINTS = 10000;

// Why a footprint with more points is refused.
std::string pointLimitReason();

// Square metres below which a ring has no area: less than a hand's breadth
// square, which no building has and rounding in a file can leave.
constexpr double MIN_RING_AREA = 0.01;

// Removes repeated points, spikes and points on the line through their
// neighbours, and a repeated closing point.
void cleanRing(FootprintRing& ring);

// Cleans the polygon's rings, checks them and turns them the documented way:
// "" when it is fit for use, else why not ("a ring has fewer than 3 distinct
// points", "its outline crosses itself", "it has no area", "a hole lies
// outside its outer ring").
std::string preparePolygon(FootprintPolygon& polygon);

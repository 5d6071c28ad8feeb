// Footprints as a file states them, before projection and cleaning: what
// the GeoJSON and OpenStreetMap readers hand on, one at a time, in the
// file's order, so that a file of any length is read in bounded memory.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct LonLat {
    double lon;
    double lat;
};

using RawRing = std::vector<LonLat>;           // as given, the closing point repeated
using RawPolygon = std::vector<RawRing>;       // outer ring first, then holes

struct RawFootprint {
    long number = 0;           // place in the file, from 0
    std::string id;            // empty when it has none
    bool polygonal = true;     // false: another kind of geometry, counted, never made
    std::string kind;          // that kind ("Point", "LineString", "none" for no geometry)
    std::vector<RawPolygon> polygons;
    std::string height, levels, minHeight;  // the tags' texts; empty when missing
    std::string fault;         // why it cannot be used, found while reading; empty when none
};

using RawFootprintSink = std::function<void(RawFootprint&)>;

// Each reads the whole file and hands every footprint to sink; "" when the
// file could be read, else why not (it then stops where it was).
std::string readGeoJsonFootprints(const std::string& path, const RawFootprintSink& sink);
std::string readOsmFootprints(const std::string& path, const RawFootprintSink& sink);

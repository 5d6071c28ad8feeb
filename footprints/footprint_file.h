// A file of building outlines: a GeoJSON FeatureCollection (any name but the
// two below), OpenStreetMap XML (.osm) or PBF (.pbf, .osm.pbf). Read twice,
// a footprint at a time: the first pass finds the origin, the middle of the
// box of every longitude and latitude of the file's polygons, so every
// reader of the file, every shard, projects it alike; the second hands on
// the footprints (footprints/footprint.h).
#pragma once

#include "footprints/footprint.h"

#include <functional>
#include <string>

class FootprintFile {
public:
    // The first pass. False when the file is refused whole, with why in
    // refusal (one line that starts with the path).
    bool open(const std::string& path, std::string& refusal);

    const std::string& path() const { return filePath; }
    double originLon() const { return lon; }       // degrees, WGS84
    double originLat() const { return lat; }
    const std::string& projection() const { return definition; }  // PROJ string
    long features() const { return count; }       // features or areas in the file, polygons or not

    // The second pass: the footprints numbered first, first + step, ... that
    // are fit for use go to made, in order; each of those that is not gets
    // one line to skipped that names the file, the number, the id and the
    // reason, and those that are no polygon one line for all. Returns how
    // many were skipped, or -1 when the file changed so that it no longer
    // reads, after a line to skipped.
    long read(long first, long step, const std::function<void(Footprint&)>& made,
              const std::function<void(const std::string&)>& skipped) const;
    // The same for the footprints whose numbers `wanted` takes.
    long read(const std::function<bool(long)>& wanted, const std::function<void(Footprint&)>& made,
              const std::function<void(const std::string&)>& skipped) const;

private:
    std::string filePath;
    bool osm = false;
    double lon = 0, lat = 0;
    std::string definition;
    long count = 0;
};

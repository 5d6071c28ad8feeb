// Longitude and latitude (WGS84, degrees) to metres in a transverse
// Mercator centred on an origin, through PROJ, in the program's frame:
// x east, z south (footprints/footprint.h).
#pragma once

#include "footprints/footprint.h"

#include <string>

struct pj_ctx;
struct PJconsts;

class LocalProjection {
public:
    // origin in degrees, rounded to 1e-7 degrees (about a centimetre) so that
    // definition() states it exactly.
    LocalProjection(double originLon, double originLat);
    ~LocalProjection();
    LocalProjection(const LocalProjection&) = delete;
    LocalProjection& operator=(const LocalProjection&) = delete;

    bool valid() const { return projection != nullptr; }
    double originLon() const { return lon0; }
    double originLat() const { return lat0; }
    // The PROJ string of the projection (east and north metres).
    const std::string& definition() const { return text; }

    // False where PROJ gives no finite point.
    bool toLocal(double lon, double lat, FootprintPoint& point) const;

private:
    double lon0, lat0;
    std::string text;
    pj_ctx* context = nullptr;
    PJconsts* projection = nullptr;  // null when PROJ cannot be loaded or make it
};

#include "footprints/local_projection.h"

#include <proj.h>

#include <cmath>
#include <cstdio>

LocalProjection::LocalProjection(double originLon, double originLat)
    : lon0(std::round(originLon * 1e7) / 1e7), lat0(std::round(originLat * 1e7) / 1e7)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "+proj=tmerc +lat_0=%.7f +lon_0=%.7f +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +units=m",
                  lat0, lon0);
    text = buffer;
    // A context of its own: PROJ's contexts are not shared between threads,
    // and it logs nothing to the user's console.
    context = proj_context_create();
    proj_log_level(context, PJ_LOG_NONE);
    projection = proj_create(context, text.c_str());
}

LocalProjection::~LocalProjection()
{
    if (projection)
        proj_destroy(projection);
    proj_context_destroy(context);
}

bool LocalProjection::toLocal(double lon, double lat, FootprintPoint& point) const
{
    if (!projection)
        return false;
    const PJ_COORD out = proj_trans(projection, PJ_FWD, proj_coord(proj_torad(lon), proj_torad(lat), 0, 0));
    if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y))
        return false;
    point.x = out.xy.x;
    point.z = -out.xy.y;
    return true;
}

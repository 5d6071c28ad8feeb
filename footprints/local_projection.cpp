#include "footprints/local_projection.h"

#include <proj.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>

namespace {

// PROJ is opened when a projection is first made, not at start-up: with its
// database, network and TLS libraries it brought 26 shared libraries of the
// program's 87, whose loading took every run, footprints or not, about a
// third of its start-up on one core before anything could run on the others.
struct Proj {
    decltype(&proj_context_create) contextCreate = nullptr;
    decltype(&proj_log_level) logLevel = nullptr;
    decltype(&proj_create) create = nullptr;
    decltype(&proj_destroy) destroy = nullptr;
    decltype(&proj_context_destroy) contextDestroy = nullptr;
    decltype(&proj_trans) trans = nullptr;
    decltype(&proj_coord) coord = nullptr;
    decltype(&proj_torad) toRadians = nullptr;

    bool loaded() const
    {
        return contextCreate && logLevel && create && destroy && contextDestroy && trans && coord && toRadians;
    }
};

template <typename Function>
void find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
}

// Loaded once, for the life of the process; none of its calls when it cannot be.
const Proj& proj()
{
    static const Proj calls = [] {
        Proj found;
        void* library = dlopen(PROJ_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return found;
        find(library, "proj_context_create", found.contextCreate);
        find(library, "proj_log_level", found.logLevel);
        find(library, "proj_create", found.create);
        find(library, "proj_destroy", found.destroy);
        find(library, "proj_context_destroy", found.contextDestroy);
        find(library, "proj_trans", found.trans);
        find(library, "proj_coord", found.coord);
        find(library, "proj_torad", found.toRadians);
        return found;
    }();
    return calls;
}

}  // namespace

LocalProjection::LocalProjection(double originLon, double originLat)
    : lon0(std::round(originLon * 1e7) / 1e7), lat0(std::round(originLat * 1e7) / 1e7)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "+proj=tmerc +lat_0=%.7f +lon_0=%.7f +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +units=m",
                  lat0, lon0);
    text = buffer;
    // A context of its own: PROJ's contexts are not shared between threads,
    // and it logs nothing to the user's console.
    const Proj& calls = proj();
    if (!calls.loaded())
        return;
    context = calls.contextCreate();
    calls.logLevel(context, PJ_LOG_NONE);
    projection = calls.create(context, text.c_str());
}

LocalProjection::~LocalProjection()
{
    if (projection)
        proj().destroy(projection);
    if (context)
        proj().contextDestroy(context);
}

bool LocalProjection::toLocal(double lon, double lat, FootprintPoint& point) const
{
    if (!projection)
        return false;
    const Proj& calls = proj();
    const PJ_COORD out = calls.trans(projection, PJ_FWD, calls.coord(calls.toRadians(lon), calls.toRadians(lat), 0, 0));
    if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y))
        return false;
    point.x = out.xy.x;
    point.z = -out.xy.y;
    return true;
}

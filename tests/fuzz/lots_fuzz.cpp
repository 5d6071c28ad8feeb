// Footprint files as generate --lots reads them: the first byte picks the
// kind ('o' OpenStreetMap XML, 'p' OpenStreetMap PBF, anything else
// GeoJSON), the rest is the file. Whatever it holds, the reader hands on
// only clean rings (footprints/footprint.h) and says why in one line for
// each footprint it skips and for a file it refuses.
#include "footprints/footprint_file.h"
#include "footprints/footprint_rings.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void oneLine(const std::string& line)
{
    if (line.empty() || line.find('\n') != std::string::npos)
        std::abort();
}

void checkRing(const FootprintRing& ring, bool outer)
{
    if (ring.size() < 3 || ring.size() > MAX_FOOTPRINT_POINTS)
        std::abort();
    for (const FootprintPoint& p : ring)
        if (!std::isfinite(p.x) || !std::isfinite(p.z))
            std::abort();
    const double twice = ringShoelace(ring);
    if (outer ? !(twice < 0) : !(twice > 0))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const std::string folder = [] {
        char name[] = "/tmp/marrowick_lots_fuzz_XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        return std::string(name);
    }();
    const std::string path = folder + (data[0] == 'o' ? "/a.osm" : data[0] == 'p' ? "/a.osm.pbf" : "/a.geojson");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    FootprintFile footprints;
    std::string refusal;
    if (!footprints.open(path, refusal)) {
        oneLine(refusal);
    } else {
        long made = 0, lines = 0;
        const long skipped = footprints.read(
            0, 1,
            [&](Footprint& footprint) {
                ++made;
                if (footprint.polygons.empty() || footprint.height < 0 || footprint.levels < 0 ||
                    footprint.minHeight < 0)
                    std::abort();
                for (const FootprintPolygon& polygon : footprint.polygons) {
                    checkRing(polygon.outer, true);
                    for (const FootprintRing& hole : polygon.holes)
                        checkRing(hole, false);
                }
            },
            [&](const std::string& line) {
                oneLine(line);
                ++lines;
            });
        if (made + (skipped > 0 ? skipped : 0) > footprints.features() || (skipped > 0 && lines == 0))
            std::abort();
    }
    std::remove(path.c_str());
    return 0;
}

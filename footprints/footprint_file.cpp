/*
 * Reads a footprint file in two passes, each a fresh parse by readOsmFootprints or
 * readGeoJsonFootprints, chosen by the path's ending. open counts every feature and spans a
 * longitude-latitude box over the in-range points of the features without a fault, then centres a
 * LocalProjection on the box's middle and keeps the origin and definition that projection reports.
 * read parses again with a projection rebuilt from that stored origin, keeps the features whose
 * numbers are wanted, turns each polygonal one into a Footprint through project and reports the
 * others to skipped. read relies on filePath, osm, lon and lat, which only open sets.
 */
#include "footprints/footprint_file.h"

#include "base/input_file.h"
#include "base/quoted_text.h"
#include "footprints/footprint_rings.h"
#include "footprints/local_projection.h"
#include "footprints/raw_footprint.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool endsWith(const std::string& text, const char* end)
{
    const std::size_t n = std::char_traits<char>::length(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// NaN and infinities fail isfinite, so only finite values within ±180 longitude and ±90 latitude
// pass.
bool inRange(const LonLat& at)
{
    return std::isfinite(at.lon) && std::isfinite(at.lat) && std::fabs(at.lon) <= 180 && std::fabs(at.lat) <= 90;
}

std::string readRaw(const std::string& path, bool osm, const RawFootprintSink& sink)
{
    return osm ? readOsmFootprints(path, sink) : readGeoJsonFootprints(path, sink);
}

// The footprint in metres, or why it cannot be one.
std::string project(const RawFootprint& raw, const LocalProjection& projection, Footprint& footprint)
{
    // The checks run in order and the first that fails is the reason given, so a fault the reader
    // already found wins.
    if (!raw.fault.empty())
        return raw.fault;
    if (raw.polygons.empty())
        return "it has no polygon";
    // Counted on the raw rings, closing points and duplicates included, and before any projection
    // work, so a ring that cleaning would shrink still counts in full.
    std::size_t points = 0;
    for (const RawPolygon& polygon : raw.polygons)
        for (const RawRing& ring : polygon)
            points += ring.size();
    if (points > MAX_FOOTPRINT_POINTS)
        return pointLimitReason();
    footprint.number = raw.number;
    footprint.id = raw.id;
    for (const RawPolygon& rings : raw.polygons) {
        if (rings.empty())
            return "a polygon has no ring";
        FootprintPolygon polygon;
        for (std::size_t r = 0; r < rings.size(); ++r) {
            const RawRing& ring = rings[r];
            for (const LonLat& at : ring)
                if (!inRange(at))
                    return "a longitude or latitude is out of range";
            // Compared exactly: the last position must repeat the first. That repeat is then
            // dropped, so a square given as 5 positions becomes 4 local points.
            if (ring.size() < 2 || ring.front().lon != ring.back().lon || ring.front().lat != ring.back().lat)
                return "a ring is not closed";
            // The first ring of each polygon is its outer ring and every later one a hole.
            FootprintRing& local = r == 0 ? polygon.outer : polygon.holes.emplace_back();
            local.resize(ring.size() - 1);
            for (std::size_t i = 0; i + 1 < ring.size(); ++i)
                if (!projection.toLocal(ring[i].lon, ring[i].lat, local[i]))
                    return "a point cannot be projected";
        }
        // A fault in any polygon refuses the whole footprint, even when earlier polygons were
        // already pushed into it.
        const std::string fault = preparePolygon(polygon);
        if (!fault.empty())
            return fault;
        footprint.polygons.push_back(std::move(polygon));
    }
    // The tags are read only once every polygon has passed.
    footprint.height = footprintTagNumber(raw.height);
    footprint.levels = footprintTagNumber(raw.levels);
    footprint.minHeight = footprintTagNumber(raw.minHeight);
    return "";
}

}  // namespace

bool FootprintFile::open(const std::string& path, std::string& refusal)
{
    filePath = path;
    // Any other ending is read as GeoJSON; ".osm.pbf" is caught by ".pbf".
    osm = endsWith(path, ".osm") || endsWith(path, ".pbf");
    count = 0;
    const InputFile check = checkInputFile(path);
    if (check.problem != InputProblem::None) {
        refusal = "Cannot read " + quotedText(path) + ": " + describeProblem(check);
        return false;
    }
    // The box starts with its least above its most, so the first in-range point sets all four
    // bounds.
    double box[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};  // least lon, lat, most lon, lat
    const std::string problem = readRaw(path, osm, [&](RawFootprint& raw) {
        ++count;
        // Faulty features are still counted but do not widen the box, and out-of-range points are
        // passed over.
        if (!raw.fault.empty())
            return;
        for (const RawPolygon& polygon : raw.polygons)
            for (const RawRing& ring : polygon)
                for (const LonLat& at : ring)
                    if (inRange(at)) {
                        box[0] = std::min(box[0], at.lon);
                        box[1] = std::min(box[1], at.lat);
                        box[2] = std::max(box[2], at.lon);
                        box[3] = std::max(box[3], at.lat);
                    }
    });
    if (!problem.empty()) {
        refusal = quotedText(path) + ": " + quotedText(problem);
        return false;
    }
    // A box from lon 10 to 12 gives an origin at 11; a box that no point widened gives 0.
    lon = box[0] <= box[2] ? (box[0] + box[2]) / 2 : 0;
    lat = box[1] <= box[3] ? (box[1] + box[3]) / 2 : 0;
    const LocalProjection projection(lon, lat);
    // The stored origin is what the projection reports, so read builds its LocalProjection from
    // the very same numbers.
    lon = projection.originLon();
    lat = projection.originLat();
    definition = projection.definition();
    if (!projection.valid()) {
        refusal = quotedText(path) + ": PROJ cannot make the projection " + definition;
        return false;
    }
    return true;
}

long FootprintFile::read(long first, long step, const std::function<void(Footprint&)>& made,
                         const std::function<void(const std::string&)>& skipped) const
{
    // With first 2 and step 3 the wanted numbers are 2, 5, 8 and so on.
    return read([first, step](long number) { return number >= first && (number - first) % step == 0; }, made,
                skipped);
}

long FootprintFile::read(const std::function<bool(long)>& wanted, const std::function<void(Footprint&)>& made,
                         const std::function<void(const std::string&)>& skipped) const
{
    const LocalProjection projection(lon, lat);
    const std::string name = quotedText(filePath);
    long skips = 0, others = 0;
    std::vector<std::string> kinds;  // of those that are no polygon, the first few met
    bool moreKinds = false;
    const std::string problem = readRaw(filePath, osm, [&](RawFootprint& raw) {
        if (!wanted(raw.number))
            return;
        if (!raw.polygonal) {
            ++others;
            // Up to four distinct kinds are listed; a fifth distinct kind only adds ", ..." to the
            // summary.
            if (std::find(kinds.begin(), kinds.end(), raw.kind) == kinds.end()) {
                if (kinds.size() < 4)
                    kinds.push_back(raw.kind);
                else
                    moreKinds = true;
            }
            return;
        }
        Footprint footprint;
        const std::string fault = project(raw, projection, footprint);
        // made is called inside the parse, in file order, one feature at a time.
        if (fault.empty())
            return made(footprint);
        ++skips;
        skipped(name + ": feature " + std::to_string(raw.number) +
                (raw.id.empty() ? "" : " (id " + quotedText(raw.id, 60) + ")") + " skipped: " + fault);
    });
    // One summary line covers every feature that is not a polygon, sent before any problem line.
    if (others > 0) {
        std::string list;
        for (const std::string& kind : kinds)
            list += (list.empty() ? "" : ", ") + quotedText(kind, 40);
        skipped(name + ": " + std::to_string(others) + (others == 1 ? " feature is" : " features are") +
                " not a Polygon or MultiPolygon (" + list + (moreKinds ? ", ..." : "") +
                ") and " + (others == 1 ? "was" : "were") + " skipped");
    }
    if (!problem.empty()) {
        skipped(name + ": " + quotedText(problem));
        // made may already have been called for earlier features before the parse failed.
        return -1;
    }
    // Both refused polygons and non-polygonal features count as skipped.
    return skips + others;
}

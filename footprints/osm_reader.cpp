// OpenStreetMap data (.osm XML, .osm.pbf) through libosmium: closed ways and
// multipolygon relations tagged building or building:part, assembled into
// areas with holes by its multipolygon manager. Two passes over the file, as
// the manager needs: the relations first, then nodes, ways and relations,
// with every node's location kept in memory for the ways.
#include "footprints/footprint_rings.h"
#include "footprints/raw_footprint.h"

// Not osmium/geom/projection.hpp: it needs PROJ's old header, which PROJ 9
// no longer has.
#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/io/xml_input.hpp>
#include <osmium/relations/relations_manager.hpp>
#include <osmium/tags/tags_filter.hpp>
#include <osmium/visitor.hpp>

#include <exception>

namespace {

class AreaSink : public osmium::handler::Handler {
public:
    explicit AreaSink(const RawFootprintSink& sink) : sink(sink) {}

    void area(const osmium::Area& area)
    {
        RawFootprint raw;
        raw.number = areas++;
        raw.id = (area.from_way() ? "w" : "r") + std::to_string(area.orig_id());
        raw.kind = "area";
        const osmium::TagList& tags = area.tags();
        auto text = [&](const char* key) {
            const char* value = tags.get_value_by_key(key);
            return std::string(value ? value : "");
        };
        raw.height = text("height");
        raw.levels = text("building:levels");
        raw.minHeight = text("min_height");
        std::size_t points = 0;
        auto copy = [&](const osmium::NodeRefList& from, RawRing& to) {
            for (const osmium::NodeRef& node : from) {
                if (++points > MAX_FOOTPRINT_POINTS)
                    return;
                const osmium::Location at = node.location();
                to.push_back({at.lon_without_check(), at.lat_without_check()});
            }
        };
        for (const osmium::OuterRing& outer : area.outer_rings()) {
            raw.polygons.emplace_back();
            raw.polygons.back().emplace_back();
            copy(outer, raw.polygons.back().back());
            for (const osmium::InnerRing& inner : area.inner_rings(outer)) {
                raw.polygons.back().emplace_back();
                copy(inner, raw.polygons.back().back());
            }
        }
        if (points > MAX_FOOTPRINT_POINTS) {
            raw.polygons.clear();
            raw.fault = pointLimitReason();
        } else if (raw.polygons.empty()) {
            raw.fault = "its ways do not join into closed rings";
        }
        sink(raw);
    }

private:
    const RawFootprintSink& sink;
    long areas = 0;
};

}  // namespace

std::string readOsmFootprints(const std::string& path, const RawFootprintSink& sink)
{
    const bool pbf = path.size() >= 4 && path.compare(path.size() - 4, 4, ".pbf") == 0;
    try {
        const osmium::io::File file(path, pbf ? "pbf" : "osm");
        osmium::TagsFilter filter(false);
        filter.add_rule(true, "building");
        filter.add_rule(true, "building:part");
        osmium::area::Assembler::config_type config;
        osmium::area::MultipolygonManager<osmium::area::Assembler> manager(config, filter);
        osmium::relations::read_relations(file, manager);

        using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
        Index index;
        osmium::handler::NodeLocationsForWays<Index> locations(index);
        locations.ignore_errors();  // ways with nodes not in the file make no area
        AreaSink areas(sink);
        osmium::io::Reader reader(file, osmium::io::read_meta::no);
        osmium::apply(reader, locations, manager.handler([&areas](osmium::memory::Buffer&& buffer) {
            osmium::apply(buffer, areas);
        }));
        reader.close();
    } catch (const std::exception& error) {
        return std::string("it is not OpenStreetMap ") + (pbf ? "PBF" : "XML") + " data (" + error.what() + ")";
    }
    return "";
}

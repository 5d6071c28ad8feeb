// GeoJSON (RFC 7946) FeatureCollections read as a stream of SAX events, one
// feature at a time: memory holds one feature, bounded by
// MAX_FOOTPRINT_POINTS, whatever the number of features.
#include "footprints/footprint_rings.h"
#include "footprints/raw_footprint.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

using nlohmann::json;


// Where a value stands in the file.
enum class In { Root, Features, Feature, Properties, Geometry };

// What the value after a key is.
enum class Key { Other, Type, Features, Id, Properties, Geometry, Coordinates, Height, Levels, MinHeight };

// Brackets and numbers stored for one feature's coordinates: room for the
// most points allowed with an altitude each, and the rings' brackets.
constexpr std::size_t MAX_COORDINATE_TOKENS = 6 * MAX_FOOTPRINT_POINTS;

// Token codes for the buffered coordinates: each bracket is stored as OPEN or CLOSE and each
// number as NUMBER, with its value kept in numbers. endFeature replays them once the geometry's
// type is known, since "type" may follow "coordinates" in the file.
constexpr char OPEN = 0, CLOSE = 1, NUMBER = 2;

// A SAX handler that follows where each value stands with stack and pending, reads past unwanted
// values by counting their nesting in skipping, buffers the coordinates and hands each feature to
// the sink when its object closes.
class FeatureReader {
public:
    explicit FeatureReader(const RawFootprintSink& sink) : sink(sink) {}

    std::string refusal;  // why the whole file is refused
    // Set only when the root's "type" is the string "FeatureCollection"; it is checked after the
    // parse.
    bool collection = false;

    // The SAX interface of nlohmann::json.
    bool null() { return scalar(nullptr); }
    // Null, booleans and binary reach scalar with no text, so they never set an id, a kind or a
    // tag's text.
    bool boolean(bool) { return scalar(nullptr); }
    // Integers carry their decimal text, so an id of 42 is kept as "42".
    bool number_integer(std::int64_t v) { return number(static_cast<double>(v), std::to_string(v)); }
    bool number_unsigned(std::uint64_t v) { return number(static_cast<double>(v), std::to_string(v)); }
    bool number_float(double v, const std::string& text) { return number(v, text); }
    bool string(std::string& v) { return scalar(&v); }
    bool binary(json::binary_t&) { return scalar(nullptr); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& name)
    {
        // Keys inside read-past values or inside coordinates are ignored.
        if (skipping || coordinateDepth > 0)
            return true;
        static const std::pair<const char*, Key> names[] = {
            {"type", Key::Type},           {"features", Key::Features},     {"id", Key::Id},
            {"properties", Key::Properties}, {"geometry", Key::Geometry}, {"coordinates", Key::Coordinates},
            {"height", Key::Height},       {"building:levels", Key::Levels}, {"min_height", Key::MinHeight}};
        // An unknown key resets pending, so a recognised key never carries over to the next value.
        pending = Key::Other;
        for (const auto& [text, key] : names)
            if (name == text)
                pending = key;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const json::exception&)
    {
        // Returning false stops sax_parse; readGeoJsonFootprints then gives this refusal in place
        // of its generic "it is not JSON".
        refusal = "it is not JSON (an error at byte " + std::to_string(position) + ")";
        return false;
    }

private:
    // A string (text set), null, a boolean or binary (text null).
    bool scalar(const std::string* text)
    {
        if (skipping)
            return true;
        // A string, null or boolean among the coordinates marks the feature faulty, while the
        // parse goes on.
        if (coordinateDepth > 0)
            return fault("a coordinate is not a number");
        // A scalar at the top level means the file is not an object, and the whole file is
        // refused.
        if (stack.empty())
            return notCollection();
        switch (stack.back()) {
        case In::Root:
            if (pending == Key::Type && text && *text == "FeatureCollection")
                collection = true;
            break;
        case In::Features:
            // A scalar directly inside the features array still takes a feature number, and is
            // sent on at once as faulty.
            badFeature("it is not a GeoJSON Feature");
            break;
        case In::Feature:
            if (pending == Key::Id && text)
                raw.id = *text;
            else if (pending == Key::Geometry && !text)
                raw.kind = "none";
            break;
        // A null or boolean property gives empty text, which footprintTagNumber reads as 0.
        case In::Properties: tag(text ? *text : std::string()); break;
        case In::Geometry:
            if (pending == Key::Type && text)
                raw.kind = *text;
            break;
        }
        return true;
    }

    bool number(double value, const std::string& text)
    {
        if (skipping)
            return true;
        if (coordinateDepth > 0) {
            // When store refuses a token its value is dropped too, so numbers stays in step with
            // the NUMBER tokens.
            if (store(NUMBER))
                numbers.push_back(value);
            return true;
        }
        if (stack.empty())
            return notCollection();
        if (stack.back() == In::Feature && pending == Key::Id)
            raw.id = text;
        else if (stack.back() == In::Properties)
            tag(text);
        else if (stack.back() == In::Features)
            badFeature("it is not a GeoJSON Feature");
        return true;
    }

    bool open(bool object)
    {
        if (skipping) {
            ++skipping;
            return true;
        }
        if (coordinateDepth > 0) {
            // An object among the coordinates is marked as a fault, and skipping starts at 1, so
            // its contents and its closing brace are read past.
            if (object)
                return fault("a coordinate is not a number"), ++skipping, true;
            ++coordinateDepth;
            store(OPEN);
            return true;
        }
        if (stack.empty()) {
            if (!object)
                return notCollection();
            stack.push_back(In::Root);
            return true;
        }
        const In in = stack.back();
        const Key key = pending;
        // A key is used up by the value it names, so the object's later values are not taken for
        // it.
        pending = Key::Other;
        if (in == In::Root && key == Key::Features && !object)
            stack.push_back(In::Features);
        else if (in == In::Features && object)
            beginFeature();
        else if (in == In::Features)
            badFeature("it is not a GeoJSON Feature"), ++skipping;
        else if (in == In::Feature && key == Key::Properties && object)
            stack.push_back(In::Properties);
        else if (in == In::Feature && key == Key::Geometry && object)
            stack.push_back(In::Geometry);
        else if (in == In::Geometry && key == Key::Coordinates && !object) {
            // Coordinates are taken only from a "coordinates" array inside a geometry object; one
            // found anywhere else is read past.
            coordinateDepth = 1;
            store(OPEN);
        } else
            ++skipping;
        return true;
    }

    bool close()
    {
        if (skipping) {
            --skipping;
            return true;
        }
        if (coordinateDepth > 0) {
            --coordinateDepth;
            // An array that ends after a number is a position.
            positions += !tokens.empty() && tokens.back() == NUMBER;
            store(CLOSE);
            return true;
        }
        // The Feature is finished before its stack level is popped.
        if (stack.back() == In::Feature)
            endFeature();
        stack.pop_back();
        pending = Key::Other;
        return true;
    }

    bool notCollection()
    {
        refusal = "it is not a GeoJSON FeatureCollection";
        return false;
    }

    bool fault(const std::string& why)
    {
        // Only the first fault is kept. Returning true lets the parse reach the feature's end, so
        // the features after it are still read.
        if (raw.fault.empty())
            raw.fault = why;
        return true;
    }

    // A token of the coordinates, unless the feature has too many.
    bool store(char token)
    {
        // 10,000 points, each with an altitude, take 10,000 × (3 numbers + 2 brackets) = 50,000
        // tokens, which leaves room for the rings' brackets under 60,000.
        if (tokens.size() >= MAX_COORDINATE_TOKENS) {
            // Once the buffer is full, every later token fails here; the first failure sets the
            // reason and fault keeps it.
            fault(positions > MAX_FOOTPRINT_POINTS ? pointLimitReason() : "its coordinates hold too many numbers");
            return false;
        }
        tokens.push_back(token);
        return true;
    }

    void tag(const std::string& text)
    {
        if (pending == Key::Height)
            raw.height = text;
        else if (pending == Key::Levels)
            raw.levels = text;
        else if (pending == Key::MinHeight)
            raw.minHeight = text;
    }

    void beginFeature()
    {
        raw = RawFootprint();
        // Numbers run from 0, in order of the elements of features, Feature objects or not.
        raw.number = features++;
        // A feature with no geometry stays non-polygonal, with kind "none".
        raw.kind = "none";
        tokens.clear();
        numbers.clear();
        positions = 0;
        stack.push_back(In::Feature);
    }

    void badFeature(const char* why)
    {
        raw = RawFootprint();
        raw.number = features++;
        raw.fault = why;
        sink(raw);
    }

    void endFeature();

    // The coordinates as polygons: each parse reads one level at cursor.
    bool parsePosition(LonLat& at);
    bool parseRing(RawRing& ring);
    bool parsePolygon(RawPolygon& polygon);
    // A match moves the cursor on; the increment leaves cursor at 1 or more, which reads as true.
    bool accept(char token) { return cursor < tokens.size() && tokens[cursor] == token && ++cursor; }

    const RawFootprintSink& sink;
    std::vector<In> stack;  // never deeper than Root, Features, Feature, Properties or Geometry
    Key pending = Key::Other;
    long skipping = 0;         // nesting within a value that is read past
    long coordinateDepth = 0;  // nesting within "coordinates"
    long features = 0;
    std::size_t positions = 0;  // arrays of numbers in the coordinates, stored or not
    RawFootprint raw;
    std::vector<char> tokens;     // OPEN, CLOSE and NUMBER of the coordinates
    std::vector<double> numbers;  // the NUMBERs' values in order
    std::size_t cursor = 0, numberAt = 0;
};

// position -> '[' number number number* ']'
bool FeatureReader::parsePosition(LonLat& at)
{
    // Numbers after the second, such as an altitude, are read past, while fewer than two fail.
    // numberAt moves with each NUMBER so that it stays in step.
    if (!accept(OPEN))
        return false;
    int count = 0;
    for (; accept(NUMBER); ++count) {
        const double v = numbers[numberAt++];
        if (count == 0)
            at.lon = v;
        else if (count == 1)
            at.lat = v;
    }
    return count >= 2 && accept(CLOSE);
}

// ring -> '[' position* ']'
bool FeatureReader::parseRing(RawRing& ring)
{
    if (!accept(OPEN))
        return false;
    LonLat at;
    // A ring of no positions passes here; project later rejects it as not closed.
    while (cursor < tokens.size() && tokens[cursor] == OPEN) {
        if (!parsePosition(at))
            return false;
        ring.push_back(at);
    }
    return accept(CLOSE);
}

// polygon -> '[' ring* ']'
bool FeatureReader::parsePolygon(RawPolygon& polygon)
{
    if (!accept(OPEN))
        return false;
    while (cursor < tokens.size() && tokens[cursor] == OPEN) {
        polygon.emplace_back();
        if (!parseRing(polygon.back()))
            return false;
    }
    return accept(CLOSE);
}

void FeatureReader::endFeature()
{
    // The replay starts from the beginning of both buffers.
    cursor = numberAt = 0;
    raw.polygonal = raw.kind == "Polygon" || raw.kind == "MultiPolygon";
    // A fault found earlier, such as a bad coordinate or the limit, skips the replay and stays as
    // the reason.
    if (raw.polygonal && raw.fault.empty()) {
        bool read;
        if (raw.kind == "Polygon") {
            raw.polygons.emplace_back();
            read = parsePolygon(raw.polygons.back());
        } else {
            // multipolygon -> '[' polygon* ']'
            read = accept(OPEN);
            while (read && cursor < tokens.size() && tokens[cursor] == OPEN) {
                raw.polygons.emplace_back();
                read = parsePolygon(raw.polygons.back());
            }
            read = read && accept(CLOSE);
        }
        // A MultiPolygon's nesting given under "Polygon" fails, because a position would start
        // with a bracket; tokens left unread fail as well.
        if (!read || cursor != tokens.size())
            raw.fault = "its coordinates are not those of a " + raw.kind;
    }
    // The feature goes to the sink whether or not it is a polygon and whether or not it has a
    // fault.
    sink(raw);
}

}  // namespace

std::string readGeoJsonFootprints(const std::string& path, const RawFootprintSink& sink)
{
    // The file is closed on every return.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return "it cannot be opened";
    FeatureReader reader(sink);
    // With strict set to true, anything after the root value makes the parse fail.
    const bool parsed = json::sax_parse(file.get(), &reader, json::input_format_t::json, true);
    if (!reader.refusal.empty())
        return reader.refusal;
    if (!parsed)
        return "it is not JSON";
    // Every feature the file held has already gone to the sink before this refusal.
    if (!reader.collection)
        return "it is not a GeoJSON FeatureCollection";
    return "";
}

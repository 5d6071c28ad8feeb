// JsonLayout writes the text nlohmann::json::dump writes for the same value,
// compact and pretty: glTF files keep their bytes whichever of the two made
// them.
#include "export/json_layout.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Walks a nlohmann value depth first and makes the matching JsonLayout calls: a begin call, then
// for an object a key before each member's value, then end. nlohmann's default object keeps its
// keys sorted, so items() gives them in the order dump writes them.
void lay(JsonLayout& layout, const Json& value)
{
    switch (value.type()) {
    case Json::value_t::object:
        layout.beginObject();
        for (const auto& [key, member] : value.items()) {
            layout.key(key.c_str());
            lay(layout, member);
        }
        layout.end();
        break;
    case Json::value_t::array:
        layout.beginArray();
        for (const Json& element : value)
            lay(layout, element);
        layout.end();
        break;
    case Json::value_t::number_integer: layout.value(value.get<int64_t>()); break;
    case Json::value_t::number_unsigned: layout.value(value.get<uint64_t>()); break;
    case Json::value_t::number_float: layout.value(value.get<double>()); break;
    case Json::value_t::string: layout.value(value.get<std::string>()); break;
    case Json::value_t::boolean: layout.value(value.get<bool>()); break;
    // Null and the other kinds have no layout call. FAIL records a fatal failure and returns from
    // lay alone, so the test still compares the strings and reports that too.
    default: FAIL() << "no layout for " << value.dump();
    }
}

TEST(JsonLayout, WritesWhatDumpWrites)
{
    // The values cover empty containers, the largest uint64, floats of small, large and
    // float-rounded magnitude, escaped quotes, tabs and backslashes, non-ASCII bytes, and nesting
    // of arrays in objects in arrays.
    const Json values[] = {
        Json::object(),
        Json::array(),
        {{"accessors", Json::array()}, {"asset", Json::object()}},
        {{"bufferView", 0}, {"componentType", 5126}, {"count", 18446744073709551615ull},
         {"max", {1.0, -0.5, 1e-7}}, {"min", {-3, 2.5e21, 0.1f}}, {"normalized", true}, {"type", "VEC3"}},
        {{"name", "a \"quoted\"\tname\\ \xc3\xa9"}, {"primitives", {{{"attributes", {{"NORMAL", 1}}}}}}},
        {{"nested", {{{1, {2, {3, Json::array({Json::object()})}}}}}}},
        Json::array({Json::array({Json::array()}), -7, "x", false}),
    };
    for (const Json& value : values) {
        std::string compact;
        // The indent of 4 is passed here too, yet the text must match dump() with no whitespace at
        // all.
        JsonLayout compactLayout(compact, false, 4);
        lay(compactLayout, value);
        EXPECT_EQ(compact, value.dump());

        // Pretty, 4 spaces deep as an array's element in a glTF file.
        std::string pretty = "x";
        JsonLayout prettyLayout(pretty, true, 4);
        lay(prettyLayout, value);
        std::string expected = value.dump(2);
        // dump(2) indents 2 per level from column 0. Inserting 4 spaces after every newline moves
        // each later line to the element's depth: "{\n  \"a\": 1\n}" becomes "{\n      \"a\": 1\n
        // }". The first line follows whatever came before it, so it gets none.
        for (std::size_t at = expected.find('\n'); at != std::string::npos; at = expected.find('\n', at + 1))
            expected.insert(at + 1, "    ");
        EXPECT_EQ(pretty, "x" + expected);
    }
}

}  // namespace

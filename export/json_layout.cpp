/*
 * JsonLayout writes JSON text straight into a string. Every begin, key and value first calls item,
 * which writes the comma and, when pretty, a newline indented to the current depth. A value right
 * after a key skips this and stays on the key's line. levels is a stack of the open containers. An
 * empty container closes as "{}" or "[]", as nlohmann's dump writes it.
 */
#include "export/json_layout.h"

#include <nlohmann/json.hpp>

#include <charconv>

JsonLayout::JsonLayout(std::string& out, bool pretty, int indent) : out(out), pretty(pretty), indent(indent) {}

void JsonLayout::newLine(std::size_t depth)
{
    out += '\n';
    // Example: indent 4 at depth 2 gives 8 spaces.
    out.append(static_cast<std::size_t>(indent) + 2 * depth, ' ');
}

void JsonLayout::item()
{
    if (afterKey) {
        afterKey = false;
        return;
    }
    // A top-level value has no separator and no newline.
    if (levels.empty())
        return;
    if (!levels.back().empty)
        out += ',';
    levels.back().empty = false;
    if (pretty)
        newLine(levels.size());
}

void JsonLayout::beginObject()
{
    item();
    out += '{';
    levels.push_back({'}', true});
}

void JsonLayout::beginArray()
{
    item();
    out += '[';
    levels.push_back({']', true});
}

void JsonLayout::end()
{
    const Level level = levels.back();
    levels.pop_back();
    // The closing bracket goes on its own line at the parent's depth, but only when the container
    // had members.
    if (!level.empty && pretty)
        newLine(levels.size());
    out += level.close;
}

void JsonLayout::key(const char* name)
{
    item();
    out += '"';
    out += name;
    out += pretty ? "\": " : "\":";
    afterKey = true;
}

void JsonLayout::value(int64_t number)
{
    item();
    char text[24];
    // 24 chars hold any 64-bit integer: at most 20 digits and a sign.
    out.append(text, std::to_chars(text, text + sizeof text, number).ptr);
}

void JsonLayout::value(uint64_t number)
{
    item();
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, number).ptr);
}

void JsonLayout::value(double number)
{
    item();
    // Numbers go through nlohmann so that float text matches dump exactly.
    out += nlohmann::json(number).dump();
}

void JsonLayout::value(bool flag)
{
    item();
    out += flag ? "true" : "false";
}

void JsonLayout::value(const std::string& text)
{
    item();
    out += nlohmann::json(text).dump();
}

std::size_t JsonLayout::placeholder()
{
    // The separator is written now, so the caller can later insert the bare value at the returned
    // offset.
    item();
    return out.size();
}

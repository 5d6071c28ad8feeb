/*
 * Builds a JSON object as a list of pieces, each a text followed, optionally, by a spool whose
 * bytes are copied after it. add sums each piece's length when it is added, so size() is exact
 * before writeTo runs. For that sum to hold, a spooled array must be complete before it is passed
 * to member. Members are given in order, and close is called last.
 */
#include "export/streamed_json.h"

#include "export/staged_files.h"

// value's text, its later lines indented by indent: strings hold no raw
// line breaks, so every one is the layout's.
std::string StreamedJson::indented(const nlohmann::json& value, const std::string& indent) const
{
    if (!pretty)
        return value.dump();
    // Every line after the first is shifted, so a nested value lines up under its key: with indent
    // "  ", dump(2)'s inner lines start four spaces in.
    std::string text = value.dump(2);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        text.insert(at + 1, indent);
    return text;
}

void StreamedJson::appendElement(Spool& elements, std::size_t count, const std::string& text) const
{
    // The comma ends the previous element, and in pretty text each element then starts on its own
    // line, four spaces in.
    if (count > 0)
        elements.write(",", 1);
    if (pretty)
        elements.write("\n    ", 5);
    elements.write(text);
}

void StreamedJson::appendElement(Spool& elements, std::size_t count, const nlohmann::json& value) const
{
    appendElement(elements, count, indented(value, "    "));
}

void StreamedJson::add(std::string text, Spool* spool)
{
    length += text.size() + (spool ? spool->size() : 0);
    pieces.push_back({std::move(text), spool});
}

std::string StreamedJson::nextKey(const std::string& key)
{
    // The first key opens the object; each later key is preceded by a comma.
    std::string text = pieces.empty() ? "{" : ",";
    if (pretty)
        return text + "\n  " + nlohmann::json(key).dump() + ": ";
    return text + nlohmann::json(key).dump() + ":";
}

void StreamedJson::member(const std::string& key, const nlohmann::json& value)
{
    add(nextKey(key) + indented(value, "  "));
}

void StreamedJson::member(const std::string& key, Spool& elements)
{
    add(nextKey(key) + "[", &elements);
    // The bracket is a piece of its own, so the spool's bytes are copied between "[" and "]".
    add(pretty ? "\n  ]" : "]");
}

void StreamedJson::close()
{
    // With no member, close still opens the object, giving "{}", or "{" then "\n}\n" when pretty.
    if (pieces.empty())
        add("{");
    add(pretty ? "\n}\n" : "}");
}

bool StreamedJson::writeTo(std::FILE* out, const std::string& path, std::string& error)
{
    for (Piece& piece : pieces) {
        writeBytes(out, piece.text.data(), piece.text.size());
        if (piece.spool && !piece.spool->copyTo(out, path, error))
            return false;
    }
    return true;
}

// A JSON object written in pieces, for documents larger than memory should
// hold: small members kept as text, large arrays whose elements were spooled
// as they came. Its length is known before it is written, as a .glb's chunk
// header needs. Members are written in the order given; pretty text indents
// by two spaces, as nlohmann::json::dump(2) does.
#pragma once

#include "export/spool.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class StreamedJson {
public:
    explicit StreamedJson(bool pretty) : pretty(pretty) {}

    // Appends one element's text to an array spooled in elements, which
    // holds count elements already. Pretty text is laid out as an element
    // 4 spaces deep (export/json_layout.h).
    void appendElement(Spool& elements, std::size_t count, const std::string& text) const;
    void appendElement(Spool& elements, std::size_t count, const nlohmann::json& value) const;

    void member(const std::string& key, const nlohmann::json& value);
    void member(const std::string& key, Spool& elements);  // its elements from appendElement
    void close();                                           // after the last member

    uint64_t size() const { return length; }
    bool writeTo(std::FILE* out, const std::string& path, std::string& error);

private:
    struct Piece {
        std::string text;
        Spool* spool = nullptr;  // after text, when not null
    };
    void add(std::string text, Spool* spool = nullptr);
    std::string nextKey(const std::string& key);
    std::string indented(const nlohmann::json& value, const std::string& indent) const;

    bool pretty;
    std::vector<Piece> pieces;
    uint64_t length = 0;
};

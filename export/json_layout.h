// JSON text written straight into a string, laid out exactly as
// nlohmann::json::dump lays out the same value: compact, or indented by two
// spaces a level. No tree of values is built first, which is most of what
// a large document costs, and a value may be left out for the caller to
// write later at a position it notes (a number known only once the
// elements before it are written). The caller gives object keys in
// nlohmann's order (sorted); numbers and strings are nlohmann's own text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class JsonLayout {
public:
    // Appends to out; pretty text starts indent spaces deep, as a value whose
    // later lines StreamedJson indents.
    JsonLayout(std::string& out, bool pretty, int indent);

    void beginObject();
    void beginArray();
    void end();  // of the innermost object or array

    void key(const char* name);  // the next member's; a plain word, nothing to escape

    void value(int64_t number);
    void value(uint64_t number);
    void value(int number) { value(static_cast<int64_t>(number)); }
    void value(double number);
    void value(bool flag);
    void value(const std::string& text);
    void value(const char* text) { value(std::string(text)); }  // not taken as a bool

    // A value the caller writes later: its position in out.
    std::size_t placeholder();

private:
    void item();  // before a member's key or an array's element
    void newLine(std::size_t depth);

    std::string& out;
    bool pretty;
    int indent;
    struct Level {
        char close;  // '}' or ']'
        bool empty;  // no member or element yet
    };
    std::vector<Level> levels;  // open objects and arrays, outermost first
    bool afterKey = false;      // a key written, its value not yet
};

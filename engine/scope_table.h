// The name-to-value table read by expressions: "Scope.sx" .. "Scope.pz" for
// the current component and any grammar variable set by Assign. A name that
// is read or written before it is set is inserted with 0.0, so an unset name
// reads 0.0 and is in the table afterwards.
//
// The nine scope keys, written for every rewrite and read by most
// expressions, have fixed places found without a look-up; the grammar's own
// variables, few in any grammar, are kept by name.
#pragma once

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

class ScopeTable {
public:
    // The scope keys in the order publishScope writes them; INDEX and COUNT
    // are "Scope.index" and "Scope.count".
    enum Key { SX, SY, SZ, RX, RY, RZ, PX, PY, PZ, INDEX, COUNT, KEY_COUNT };

    float& operator[](std::string_view name);  // inserts 0.0 when absent
    float& operator[](Key key)
    {
        present |= 1u << key;
        touched |= 1u << key;
        return scope[key];
    }
    // Scope.sx .. Scope.pz at once, each from an x, y, z triple: what every
    // rewrite writes, in a few stores.
    void setScope(const float (&size)[3], const float (&rotation)[3], const float (&position)[3])
    {
        constexpr unsigned keys = (1u << INDEX) - 1;
        std::memcpy(scope + SX, size, sizeof size);
        std::memcpy(scope + RX, rotation, sizeof rotation);
        std::memcpy(scope + PX, position, sizeof position);
        present |= keys;
        touched |= keys;
    }
    std::size_t count(std::string_view name) const;  // 1 when present, else 0
    std::size_t size() const;
    void clear();

    // What was read or written since the last untouch(), copied into
    // another table: how lots derived apart hand on their variables as if
    // they had been derived one after another.
    void untouch();
    void copyTouched(ScopeTable& into) const;

    // The key of a name "Scope.sx" .. "Scope.pz", "Scope.index" or
    // "Scope.count"; KEY_COUNT for any other.
    static Key keyOf(std::string_view name);

private:
    struct Variable {
        float value = 0.0f;
        bool touched = false;
    };
    float scope[KEY_COUNT] = {};
    unsigned present = 0;  // bit k: key k is in the table
    unsigned touched = 0;  // bit k: key k was read or written since untouch()
    std::map<std::string, Variable, std::less<>> variables;
};

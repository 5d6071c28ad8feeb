#include "engine/symbol.h"

#include <deque>
#include <ostream>
#include <vector>

namespace {

// The interned names and an open-addressing table from name to id.
class SymbolTable {
public:
    SymbolTable()
    {
        names.emplace_back();  // id 0: the empty name
        slots.assign(64, NO_ID);
    }

    uint32_t intern(std::string_view name)
    {
        if (name.empty())
            return 0;
        const uint32_t h = hash(name);
        std::size_t mask = slots.size() - 1;
        for (std::size_t k = h & mask;; k = (k + 1) & mask) {
            const uint32_t id = slots[k];
            if (id == NO_ID)
                break;
            if (names[id] == name)
                return id;
        }
        const uint32_t id = static_cast<uint32_t>(names.size());
        names.emplace_back(name);
        if (2 * names.size() > slots.size())
            grow();
        else
            place(id, h);
        return id;
    }

    const std::string& name(uint32_t id) const { return names[id]; }

private:
    static constexpr uint32_t NO_ID = 0xffffffffu;

    // FNV-1a: names are short.
    static uint32_t hash(std::string_view name)
    {
        uint32_t h = 2166136261u;
        for (unsigned char c : name) {
            h ^= c;
            h *= 16777619u;
        }
        return h;
    }

    void place(uint32_t id, uint32_t h)
    {
        const std::size_t mask = slots.size() - 1;
        std::size_t k = h & mask;
        while (slots[k] != NO_ID)
            k = (k + 1) & mask;
        slots[k] = id;
    }

    // Twice the slots, every name but the empty one placed again.
    void grow()
    {
        slots.assign(slots.size() * 2, NO_ID);
        for (uint32_t id = 1; id < names.size(); ++id)
            place(id, hash(names[id]));
    }

    std::deque<std::string> names;  // by id; a deque keeps each name where it is
    std::vector<uint32_t> slots;    // ids, NO_ID where free; a power of two, under half full
};

SymbolTable& table()
{
    static SymbolTable symbols;
    return symbols;
}

}  // namespace

Symbol::Symbol(std::string_view name) : id_(table().intern(name)) {}

const std::string& Symbol::str() const
{
    return table().name(id_);
}

std::ostream& operator<<(std::ostream& out, Symbol symbol)
{
    return out << symbol.str();
}

#include "scene/symbol.h"

#include "scene/append_only_table.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

namespace {

// The interned names and an open-addressing table from name to id. A name
// already interned is found without a lock, so that derivations on several
// threads name their shapes at the speed of one; a new name is added under
// the lock. Tables outgrown stay readable until the process ends.
class SymbolTable {
public:
    SymbolTable()
    {
        names.add(std::string());  // id 0: the empty name
        slots.store(makeSlots(64), std::memory_order_release);
    }

    uint32_t intern(std::string_view name)
    {
        if (name.empty())
            return 0;
        const uint32_t h = hash(name);
        uint32_t id = find(*slots.load(std::memory_order_acquire), name, h);
        if (id != NO_ID)
            return id;
        std::lock_guard<std::mutex> lock(adding);
        Slots& current = *slots.load(std::memory_order_relaxed);
        id = find(current, name, h);
        if (id != NO_ID)
            return id;
        id = static_cast<uint32_t>(names.add(std::string(name)));
        if (2 * names.size() > current.size)
            grow(current);
        else
            place(current, id, h);
        return id;
    }

    const std::string& name(uint32_t id) const { return names[id]; }

private:
    static constexpr uint32_t NO_ID = 0xffffffffu;

    struct Slots {
        std::size_t size;  // a power of two, under half full
        std::unique_ptr<std::atomic<uint32_t>[]> ids;  // NO_ID where free
    };

    Slots* makeSlots(std::size_t size)
    {
        auto made = std::make_unique<Slots>();
        made->size = size;
        made->ids = std::make_unique<std::atomic<uint32_t>[]>(size);
        for (std::size_t k = 0; k < size; ++k)
            made->ids[k].store(NO_ID, std::memory_order_relaxed);
        all.push_back(std::move(made));
        return all.back().get();
    }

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

    uint32_t find(const Slots& table, std::string_view name, uint32_t h) const
    {
        const std::size_t mask = table.size - 1;
        for (std::size_t k = h & mask;; k = (k + 1) & mask) {
            const uint32_t id = table.ids[k].load(std::memory_order_acquire);
            if (id == NO_ID || names[id] == name)
                return id;
        }
    }

    static void place(Slots& table, uint32_t id, uint32_t h)
    {
        const std::size_t mask = table.size - 1;
        std::size_t k = h & mask;
        while (table.ids[k].load(std::memory_order_relaxed) != NO_ID)
            k = (k + 1) & mask;
        table.ids[k].store(id, std::memory_order_release);
    }

    // Twice the slots, every name but the empty one placed again, then
    // published whole.
    void grow(const Slots& current)
    {
        Slots* larger = makeSlots(current.size * 2);
        for (uint32_t id = 1; id < names.size(); ++id)
            place(*larger, id, hash(names[id]));
        slots.store(larger, std::memory_order_release);
    }

    AppendOnlyTable<std::string> names;  // by id
    std::atomic<Slots*> slots{nullptr};   // the table in use
    std::vector<std::unique_ptr<Slots>> all;  // every table made, under the lock
    std::mutex adding;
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

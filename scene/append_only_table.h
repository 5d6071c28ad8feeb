// A table that is only ever added to, whose elements never move: one thread
// at a time adds (the caller holds a lock), and any thread reads an element
// whose index it was given, without a lock. Elements lie in blocks of FIRST,
// 2 FIRST, 4 FIRST, ... elements that are never freed before the table.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

template <typename T, std::size_t FIRST = 64>
class AppendOnlyTable {
public:
    AppendOnlyTable() = default;
    AppendOnlyTable(const AppendOnlyTable&) = delete;
    AppendOnlyTable& operator=(const AppendOnlyTable&) = delete;
    ~AppendOnlyTable()
    {
        for (std::atomic<T*>& block : blocks)
            delete[] block.load(std::memory_order_relaxed);
    }

    std::size_t size() const { return count.load(std::memory_order_acquire); }

    const T& operator[](std::size_t index) const
    {
        const Place p = place(index);
        return blocks[p.block].load(std::memory_order_acquire)[p.offset];
    }

    // Under the caller's lock; returns the new element's index.
    std::size_t add(T value)
    {
        const std::size_t index = count.load(std::memory_order_relaxed);
        const Place p = place(index);
        T* block = blocks[p.block].load(std::memory_order_relaxed);
        if (!block) {
            block = new T[FIRST << p.block];
            blocks[p.block].store(block, std::memory_order_release);
        }
        block[p.offset] = std::move(value);
        count.store(index + 1, std::memory_order_release);
        return index;
    }

private:
    struct Place {
        unsigned block;
        std::size_t offset;
    };
    // Block b holds the indices from FIRST * (2^b - 1) on.
    static Place place(std::size_t index)
    {
        const std::size_t n = index / FIRST + 1;
        const unsigned block = 63u - static_cast<unsigned>(__builtin_clzll(n));
        return {block, index - FIRST * ((std::size_t(1) << block) - 1)};
    }

    std::atomic<T*> blocks[48] = {};
    std::atomic<std::size_t> count{0};
};

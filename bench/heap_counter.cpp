#include "bench/heap_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Exports and derivations allocate on several threads at once. The thread
// that allocates first (the program's own, before main) counts in a word
// only it writes, with plain loads and stores, so that single-threaded
// figures pay nothing for the others; other threads count with atomic
// additions. Bytes freed on another thread than they were allocated on make
// one count go down and the other up: only the sum means anything.
std::atomic<std::size_t> mainBytes{0};
std::atomic<std::size_t> otherBytes{0};
std::atomic<std::size_t> peakBytes{0};  // seen at the first thread's allocations
std::atomic<bool> firstTaken{false};
thread_local int role = 0;  // 0 not known yet, 1 the first thread, 2 another

bool onFirstThread()
{
    if (role == 0)
        role = firstTaken.exchange(true) ? 2 : 1;
    return role == 1;
}

void count(std::ptrdiff_t bytes)
{
    if (!onFirstThread()) {
        otherBytes.fetch_add(static_cast<std::size_t>(bytes), std::memory_order_relaxed);
        return;
    }
    const std::size_t mine = mainBytes.load(std::memory_order_relaxed) + static_cast<std::size_t>(bytes);
    mainBytes.store(mine, std::memory_order_relaxed);
    const std::size_t now = mine + otherBytes.load(std::memory_order_relaxed);
    if (bytes > 0 && now > peakBytes.load(std::memory_order_relaxed))
        peakBytes.store(now, std::memory_order_relaxed);
}

void* allocate(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    count(static_cast<std::ptrdiff_t>(malloc_usable_size(p)));
    return p;
}

void release(void* p)
{
    if (!p)
        return;
    count(-static_cast<std::ptrdiff_t>(malloc_usable_size(p)));
    std::free(p);
}

}  // namespace

namespace heap {
std::size_t live() { return mainBytes.load() + otherBytes.load(); }
std::size_t peak() { return peakBytes.load(); }
void resetPeak() { peakBytes = live(); }
}  // namespace heap

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

// Lots on their way into a file: each prepared on any of a pool's threads,
// then written on the owner's thread in the order the lots came, so that the
// file's bytes do not depend on the number of threads. A few lots a thread
// are in flight at most: memory does not grow with the city.
#pragma once

#include "base/task_pool.h"
#include "scene/component.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <utility>

template <typename Prepared>
class LotPipeline {
public:
    // prepare runs on any thread: it reads the building and nothing that
    // the owner changes meanwhile. write runs on the owner's thread.
    using Prepare = std::function<Prepared(const Building&)>;
    using Write = std::function<void(Prepared&)>;

    LotPipeline(TaskPool& pool, Prepare prepare, Write write)
        : pool(pool), prepare(std::move(prepare)), write(std::move(write))
    {
    }

    // Lots not written are dropped, once no thread reads them.
    ~LotPipeline()
    {
        for (Pending& lot : pending)
            if (lot.prepared.valid())
                lot.prepared.wait();
    }

    LotPipeline(const LotPipeline&) = delete;
    LotPipeline& operator=(const LotPipeline&) = delete;

    // Writes the lots that are ready, and waits for the oldest while too
    // many are in flight. The building is dropped on this thread once
    // written: components share blocks whose counts are not atomic.
    void add(Building building)
    {
        Pending lot;
        lot.building = std::make_unique<Building>(std::move(building));
        const Building* source = lot.building.get();
        lot.prepared = pool.submit([this, source] { return prepare(*source); });
        pending.push_back(std::move(lot));
        while (!pending.empty() &&
               (pending.size() > inFlight() ||
                pending.front().prepared.wait_for(std::chrono::seconds(0)) == std::future_status::ready))
            writeOldest();
    }

    // Every lot added is written.
    void flush()
    {
        while (!pending.empty())
            writeOldest();
    }

private:
    struct Pending {
        std::unique_ptr<Building> building;
        std::future<Prepared> prepared;
    };

    std::size_t inFlight() const { return 2 * static_cast<std::size_t>(pool.threads()); }

    void writeOldest()
    {
        Prepared prepared = pool.take(pending.front().prepared);
        write(prepared);
        pending.pop_front();
    }

    TaskPool& pool;
    Prepare prepare;
    Write write;
    std::deque<Pending> pending;  // oldest first
};

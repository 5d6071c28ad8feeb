// Tasks that one thread, the owner, gives to the process's helper threads
// and takes the results of in whatever order it needs (usually the order
// given, so that what it writes does not depend on the threads).
//
// The helpers are one set for the whole process: started when a pool of
// more threads than there are helpers is first made (--threads), idle
// between uses, joined when the process ends. A TaskPool is the owner's
// view of them. With one thread there are no helpers: a task runs on the
// owner's thread when it is given, exactly as a plain call would. With
// more, that many helpers work for the owner, which spends most of its
// time handing on what they made, and works on their tasks while it waits.
//
// Owners may nest (an owner's task may be an owner itself, and an owner
// may give tasks while it takes another's results): a task must never wait
// for anything but results it takes itself, and an owner waiting for a
// result runs queued tasks, its own or anyone's, instead of waiting idle.
// So no wait depends on a helper being free.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

// Most threads any pool of the process takes (--threads 256 at most):
// beyond any machine this runs on, and each helper costs a stack.
constexpr int MAX_THREADS = 256;

// The machine's cores as the library counts them, at most MAX_THREADS: 1
// when it cannot tell. What a pool is given when nobody said how many.
inline int machineThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(MAX_THREADS)));
}

namespace helpers {

// Starts helpers until there are count of them (a helper the system
// refuses is left out); how many there are.
int reserve(int count);

// Queues task for the first helper free.
void queue(std::function<void()> task);

// Runs the oldest queued task on the calling thread; false if none is queued.
bool runOne();

}  // namespace helpers

class TaskPool {
public:
    // Up to threads helpers work for the owner, none for 1 or less. A
    // helper the system refuses is left out; the others do its share.
    explicit TaskPool(int threads) : helping(threads > 1 ? std::min(helpers::reserve(threads), threads) : 0) {}

    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // The helpers working for the owner, at least 1: with none, tasks run
    // as they are given.
    int threads() const { return std::max(helping, 1); }
    bool helped() const { return helping > 0; }

    // Queues task (run once, on a helper or on a thread that takes a
    // result); its result, or what it threw, comes out of the future.
    template <typename Task>
    std::future<std::invoke_result_t<Task&>> submit(Task task)
    {
        using Result = std::invoke_result_t<Task&>;
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
        std::future<Result> result = packaged->get_future();
        if (!helped())
            (*packaged)();
        else
            helpers::queue([packaged] { (*packaged)(); });
        return result;
    }

    // The task's result; while it is not there, the owner runs queued tasks
    // itself. Once none is queued the task is running somewhere, and ends.
    template <typename Result>
    Result take(std::future<Result>& result)
    {
        while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            if (!helpers::runOne()) {
                result.wait();
                break;
            }
        return result.get();
    }

private:
    int helping;
};

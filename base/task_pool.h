// A few threads that run tasks for one thread, the owner, which gives them
// and takes their results back in whatever order it needs (usually the
// order given, so that what it writes does not depend on the threads).
// With one thread there are no helpers: a task runs on the owner's thread
// when it is given, exactly as a plain call would.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

class TaskPool {
public:
    // threads counts the owner: threads - 1 helpers, none for 1 or less. A
    // helper the system refuses is left out; the others do its share.
    explicit TaskPool(int threads)
    {
        for (int k = 1; k < threads; ++k) {
            try {
                helpers.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }

    // Tasks still queued run first.
    ~TaskPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        woken.notify_all();
        for (std::thread& helper : helpers)
            helper.join();
    }

    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    int threads() const { return static_cast<int>(helpers.size()) + 1; }

    // Queues task (run once, on any of the threads); its result, or what it
    // threw, comes out of the future.
    template <typename Task>
    std::future<std::invoke_result_t<Task&>> submit(Task task)
    {
        using Result = std::invoke_result_t<Task&>;
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
        std::future<Result> result = packaged->get_future();
        if (helpers.empty()) {
            (*packaged)();
            return result;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.emplace_back([packaged] { (*packaged)(); });
        }
        woken.notify_one();
        return result;
    }

    // The task's result; while it is not there, the owner runs queued tasks
    // itself instead of waiting idle.
    template <typename Result>
    Result take(std::future<Result>& result)
    {
        while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (!queue.empty()) {
                    task = std::move(queue.front());
                    queue.pop_front();
                }
            }
            if (!task) {
                result.wait();
                break;
            }
            task();
        }
        return result.get();
    }

private:
    void serve()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex);
                woken.wait(lock, [this] { return stopping || !queue.empty(); });
                if (queue.empty())
                    return;
                task = std::move(queue.front());
                queue.pop_front();
            }
            task();
        }
    }

    std::vector<std::thread> helpers;
    std::mutex mutex;                          // guards queue and stopping
    std::condition_variable woken;             // a task queued, or stopping
    std::deque<std::function<void()>> queue;   // not yet started, oldest first
    bool stopping = false;
};

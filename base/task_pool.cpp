#include "base/task_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace helpers {
namespace {

class Helpers {
public:
    // At the process's end: tasks still queued run first, then every helper
    // is joined (a helper that ends the process itself is let go).
    ~Helpers()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        woken.notify_all();
        for (std::thread& helper : threads) {
            if (helper.get_id() == std::this_thread::get_id())
                helper.detach();
            else
                helper.join();
        }
    }

    int reserve(int count)
    {
        std::lock_guard<std::mutex> lock(mutex);
        while (static_cast<int>(threads.size()) < count) {
            try {
                threads.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        return static_cast<int>(threads.size());
    }

    void queue(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            tasks.push_back(std::move(task));
        }
        woken.notify_one();
    }

    bool runOne()
    {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (tasks.empty())
                return false;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        task();
        return true;
    }

private:
    void serve()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex);
                woken.wait(lock, [this] { return stopping || !tasks.empty(); });
                if (tasks.empty())
                    return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }

    std::mutex mutex;                          // guards all below
    std::condition_variable woken;             // a task queued, or stopping
    std::deque<std::function<void()>> tasks;   // not yet started, oldest first
    std::vector<std::thread> threads;
    bool stopping = false;
};

// Made on first use, so destroyed before the statics made earlier, which
// a task may still read.
Helpers& shared()
{
    static Helpers helpers;
    return helpers;
}

}  // namespace

int reserve(int count)
{
    return shared().reserve(count);
}

void queue(std::function<void()> task)
{
    shared().queue(std::move(task));
}

bool runOne()
{
    return shared().runOne();
}

}  // namespace helpers

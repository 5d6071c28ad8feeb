// The process's helper threads: owners that nest never wait on each other,
// however few helpers there are, and the helpers outlive each pool.
#include "base/task_pool.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

long threadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

std::set<long> processThreads()
{
    std::set<long> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(std::stol(entry.path().filename().string()));
    return ids;
}

// Runs body on a thread of its own; a body still running after a minute
// has hung, and the test binary stops rather than hang too.
void withinAMinute(const std::function<void()>& body, const std::string& what)
{
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        ADD_FAILURE() << what << " still waits after a minute";
        std::_Exit(1);
    }
    runner.join();
    done.get();
}

}  // namespace

// Every task is itself an owner of tasks (as an export inside a city's
// derivation is), more of them than there are helpers: each waiting owner
// runs what is queued, so all finish.
TEST(TaskPool, NestedOwnersFinishWhileEveryHelperIsBusy)
{
    for (int threads = 1; threads <= 3; ++threads) {
        withinAMinute(
            [threads] {
                TaskPool outer(threads);
                std::vector<std::future<int>> sums;
                for (int task = 0; task < 3 * threads; ++task)
                    sums.push_back(outer.submit([threads, task] {
                        TaskPool inner(threads);
                        std::vector<std::future<int>> parts;
                        for (int part = 0; part < 4; ++part)
                            parts.push_back(inner.submit([task, part] {
                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                return task * 10 + part;
                            }));
                        int sum = 0;
                        for (std::future<int>& part : parts)
                            sum += inner.take(part);
                        return sum;
                    }));
                for (int task = 0; task < 3 * threads; ++task)
                    EXPECT_EQ(outer.take(sums[task]), task * 40 + 6) << threads << " threads";
            },
            std::to_string(threads) + " threads");
    }
}

// A pool made after another finds its threads there already: no thread is
// started for it, whichever runs its tasks.
TEST(TaskPool, HelpersOutliveEachPool)
{
    { TaskPool first(2); }
    const std::set<long> before = processThreads();
    const long owner = threadId();
    std::mutex mutex;
    std::set<long> ran;
    for (int round = 0; round < 3; ++round) {
        TaskPool pool(2);
        ASSERT_EQ(pool.threads(), 2);
        std::vector<std::future<void>> tasks;
        for (int task = 0; task < 8; ++task)
            tasks.push_back(pool.submit([&] {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ran.insert(threadId());
                }
                // Long enough for a helper to take some of the tasks.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }));
        for (std::future<void>& task : tasks)
            pool.take(task);
    }
    ran.erase(owner);
    EXPECT_FALSE(ran.empty()) << "no task ran on a helper";
    for (long id : ran)
        EXPECT_TRUE(before.count(id)) << "thread " << id << " was started after the first pool";
}

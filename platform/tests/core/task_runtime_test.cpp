#include "quorvalex_platform/task_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace quorvalex_platform {
namespace {

using namespace std::chrono_literals;

// Counts up and lets waiters see the count.
class Counter {
 public:
  void add() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  bool wait_for(int count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

TEST(TaskRuntime, TheBlockingPoolGrowsSoJobsThatWaitOnEachOtherAllRun) {
  // 24 jobs that each wait until all 24 have started: only a pool that grows
  // past any fixed size can finish them.
  TaskRuntime runtime;
  constexpr int kJobs = 24;
  Counter started, finished;
  for (int i = 0; i < kJobs; ++i) {
    runtime.spawn_blocking([&] {
      started.add();
      started.wait_for(kJobs, 10s);
      finished.add();
    });
  }
  EXPECT_TRUE(finished.wait_for(kJobs, 10s));
  EXPECT_GE(runtime.blocking_threads(), static_cast<std::size_t>(kJobs));
}

// Polls `probe` until it holds or 10 s have passed.
template <class Probe>
bool eventually(Probe probe) {
  auto until = std::chrono::steady_clock::now() + 10s;
  while (!probe()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(TaskRuntime, IdleThreadsAreReusedAndLetGo) {
  // Long enough to outlast a slow machine between two jobs; the thread only
  // leaves once no job came for that long.
  TaskRuntime runtime({.runtime_threads = 1, .max_blocking_threads = 8, .blocking_keep_alive = 2s});
  Counter done;
  for (int i = 0; i < 5; ++i) {
    runtime.spawn_blocking([&] { done.add(); });
    ASSERT_TRUE(done.wait_for(i + 1, 5s));
    ASSERT_TRUE(eventually([&] { return runtime.idle_blocking_threads() == 1; }));
    EXPECT_EQ(runtime.blocking_threads(), 1u);
  }
  EXPECT_TRUE(eventually([&] { return runtime.blocking_threads() == 0; }));
}

TEST(TaskRuntime, AThrowingTaskDoesNotStopTheRuntime) {
  TaskRuntime runtime({.runtime_threads = 1, .max_blocking_threads = 1, .blocking_keep_alive = 5s});
  Counter done;
  runtime.spawn([] { throw std::runtime_error("front half fault"); });
  runtime.spawn([&] { done.add(); });
  runtime.spawn_blocking([] { throw 42; });
  runtime.spawn_blocking([&] { done.add(); });
  EXPECT_TRUE(done.wait_for(2, 5s));
}

TEST(TaskRuntime, AFullPoolQueuesJobsInsteadOfDroppingThem) {
  TaskRuntime runtime({.runtime_threads = 1, .max_blocking_threads = 2, .blocking_keep_alive = 5s});
  Counter done;
  for (int i = 0; i < 10; ++i) {
    runtime.spawn_blocking([&] {
      std::this_thread::sleep_for(5ms);
      done.add();
    });
  }
  EXPECT_TRUE(done.wait_for(10, 5s));
  EXPECT_LE(runtime.blocking_threads(), 2u);
}

}  // namespace
}  // namespace quorvalex_platform

#pragma once
// The task runtime of the asynchronous commands.
//
// `spawn` runs a front half on one of a few long-lived runtime threads;
// front halves must not block (no dialog, file or network work). They hand
// such work to `spawn_blocking`, whose pool grows a thread whenever no idle
// one is free (a Publisher delivery may hold a thread for 30 s, a job may
// wait on a state lock) and lets idle threads go after a while.
//
// A task that throws is a fault of that task only: the exception is caught
// at the thread's top and the thread carries on. Use `run_job` (command
// side) to turn such a fault into the command's own sentence.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvalex_platform {

class TaskRuntime {
 public:
  struct Options {
    std::size_t runtime_threads = 2;
    std::size_t max_blocking_threads = 512;
    std::chrono::milliseconds blocking_keep_alive{10'000};
  };

  TaskRuntime();
  explicit TaskRuntime(Options options);
  // Waits for every thread: queued tasks still run first.
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> job);

  // Threads of the blocking pool alive now, and those of them waiting for a
  // job (for tests and benchmarks).
  std::size_t blocking_threads() const;
  std::size_t idle_blocking_threads() const;

 private:
  void runtime_loop();
  void blocking_loop();

  Options options_;

  std::mutex runtime_mutex_;
  std::condition_variable runtime_ready_;
  std::deque<std::function<void()>> runtime_queue_;
  std::vector<std::thread> runtime_threads_;

  mutable std::mutex blocking_mutex_;
  std::condition_variable blocking_ready_;
  std::condition_variable blocking_done_;
  std::deque<std::function<void()>> blocking_queue_;
  std::size_t blocking_alive_ = 0;
  std::size_t blocking_idle_ = 0;

  bool stopping_ = false;  // guarded by both mutexes
};

}  // namespace quorvalex_platform

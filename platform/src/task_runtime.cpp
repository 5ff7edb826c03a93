/*
 * Runs queued functions on two pools: a fixed set of runtime threads for spawn, and a blocking
 * pool for spawn_blocking that grows on demand and lets idle threads go after the keep-alive time.
 * Each pool has its own queue, mutex and condition variable. Tasks run outside those locks, and
 * what they throw is printed rather than passed on.
 */
#include "quorvalex_platform/task_runtime.hpp"

#include <cstdio>
#include <exception>

namespace quorvalex_platform {
namespace {

// An exception that left a thread's function would end the whole process.
void run_caught(const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "quorvalex: a background task failed: %s\n", fault.what());
  } catch (...) {
    std::fprintf(stderr, "quorvalex: a background task failed\n");
  }
}

}  // namespace

TaskRuntime::TaskRuntime() : TaskRuntime(Options{}) {}

TaskRuntime::TaskRuntime(Options options) : options_(options) {
  // With zero threads, queued tasks would never run.
  if (options_.runtime_threads == 0) options_.runtime_threads = 1;
  if (options_.max_blocking_threads == 0) options_.max_blocking_threads = 1;
  for (std::size_t i = 0; i < options_.runtime_threads; ++i) {
    runtime_threads_.emplace_back([this] { runtime_loop(); });
  }
}

TaskRuntime::~TaskRuntime() {
  {
    std::lock_guard<std::mutex> lock(runtime_mutex_);
    stopping_ = true;
  }
  runtime_ready_.notify_all();
  // Remaining runtime tasks may still call spawn_blocking, so these threads finish before the
  // blocking pool is drained.
  for (auto& thread : runtime_threads_) thread.join();

  std::unique_lock<std::mutex> lock(blocking_mutex_);
  stopping_ = true;
  blocking_ready_.notify_all();
  // Blocking threads are detached and cannot be joined; the count tells when the last one has
  // stopped using this object.
  blocking_done_.wait(lock, [this] { return blocking_alive_ == 0; });
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(runtime_mutex_);
    runtime_queue_.push_back(std::move(task));
  }
  runtime_ready_.notify_one();
}

void TaskRuntime::spawn_blocking(std::function<void()> job) {
  std::lock_guard<std::mutex> lock(blocking_mutex_);
  blocking_queue_.push_back(std::move(job));
  // Grow while queued jobs outnumber idle threads; a full pool queues.
  if (blocking_queue_.size() > blocking_idle_ && blocking_alive_ < options_.max_blocking_threads) {
    // Counted before the thread starts, so the limit and the destructor see it at once.
    ++blocking_alive_;
    std::thread([this] { blocking_loop(); }).detach();
  } else {
    blocking_ready_.notify_one();
  }
}

std::size_t TaskRuntime::blocking_threads() const {
  std::lock_guard<std::mutex> lock(blocking_mutex_);
  return blocking_alive_;
}

std::size_t TaskRuntime::idle_blocking_threads() const {
  std::lock_guard<std::mutex> lock(blocking_mutex_);
  return blocking_idle_;
}

void TaskRuntime::runtime_loop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(runtime_mutex_);
      runtime_ready_.wait(lock, [this] { return stopping_ || !runtime_queue_.empty(); });
      // Stopping alone does not end the loop; tasks still queued run first.
      if (runtime_queue_.empty()) return;
      task = std::move(runtime_queue_.front());
      runtime_queue_.pop_front();
    }
    run_caught(task);
  }
}

void TaskRuntime::blocking_loop() {
  std::unique_lock<std::mutex> lock(blocking_mutex_);
  for (;;) {
    if (blocking_queue_.empty()) {
      ++blocking_idle_;
      bool woke = blocking_ready_.wait_for(lock, options_.blocking_keep_alive,
                                           [this] { return stopping_ || !blocking_queue_.empty(); });
      --blocking_idle_;
      if (blocking_queue_.empty() && (!woke || stopping_)) break;
      if (blocking_queue_.empty()) continue;
    }
    std::function<void()> job = std::move(blocking_queue_.front());
    blocking_queue_.pop_front();
    // Unlocked so that a job can itself call spawn_blocking.
    lock.unlock();
    run_caught(job);
    job = nullptr;  // release captures outside the pool's lock
    lock.lock();
  }
  --blocking_alive_;
  // Notifying under the lock keeps the destructor from going on before this call returns.
  blocking_done_.notify_all();
}

}  // namespace quorvalex_platform

#pragma once
// A file-dialog service for tests: it records every request and answers
// what the test scripts, in order. A dialog with no answer yet stays open
// until the test gives one, so tests can act while it is showing.
//
// Two roads, as on the desktop: a portal dialog waits on the calling pool
// thread; a GTK chooser opens on the UI thread (the default main context)
// and only appears once that thread runs its loop.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "dialogs/file_dialogs.hpp"
#include "dialogs/ui_thread.hpp"

namespace quorvalex_platform::dialogs::testing {

class ScriptedFileDialogs final : public FileDialogs {
 public:
  enum class Road { pool_thread, ui_thread };
  using Answer = std::optional<std::vector<std::filesystem::path>>;

  explicit ScriptedFileDialogs(Road road = Road::pool_thread) : road_(road) {}

  // Answers the oldest open dialog, or the next one to open.
  void answer(Answer answer) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (open_.empty()) {
      queued_.push_back(std::move(answer));
      return;
    }
    auto done = std::move(open_.front());
    open_.pop_front();
    lock.unlock();
    done(std::move(answer));
  }
  void choose(const std::filesystem::path& path) { answer(std::vector<std::filesystem::path>{path}); }
  void cancel() { answer(std::nullopt); }

  std::vector<DialogRequest> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  bool showing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !open_.empty();
  }
  // Waits until a dialog without an answer is showing.
  bool wait_until_showing(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return !open_.empty(); });
  }

  std::optional<std::vector<std::filesystem::path>> show(const DialogRequest& request) override {
    auto opening = [this, request](std::function<void(Answer)> done) {
      std::unique_lock<std::mutex> lock(mutex_);
      requests_.push_back(request);
      if (!queued_.empty()) {
        Answer answer = std::move(queued_.front());
        queued_.pop_front();
        lock.unlock();
        return done(std::move(answer));
      }
      open_.push_back(std::move(done));
      changed_.notify_all();
    };
    if (road_ == Road::ui_thread) return ask_ui_thread<Answer>(opening).get();
    std::promise<Answer> answered;
    auto future = answered.get_future();
    opening([&answered](Answer answer) { answered.set_value(std::move(answer)); });
    return future.get();
  }

 private:
  Road road_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<DialogRequest> requests_;
  std::deque<Answer> queued_;
  std::deque<std::function<void(Answer)>> open_;
};

}  // namespace quorvalex_platform::dialogs::testing

#pragma once
// Fakes of the desktop services for tests without a display: they record
// what the commands asked for. A recorded reply can be awaited.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "quorvalex_platform/reply.hpp"
#include "quorvalex_platform/services.hpp"

namespace quorvalex_platform::testing {

class RecordingEmitter final : public EventEmitter {
 public:
  void emit(std::string_view event) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.emplace_back(event);
  }
  void emit_payload(std::string_view event, std::string payload_json) override {
    std::lock_guard<std::mutex> lock(mutex_);
    payloads_.emplace_back(std::string(event), std::move(payload_json));
  }
  std::vector<std::pair<std::string, std::string>> payloads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return payloads_;
  }
  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<std::pair<std::string, std::string>> payloads_;
};

class CountingWindow final : public WindowControl {
 public:
  void present() override { ++presented_; }
  int presented() const { return presented_; }

 private:
  std::atomic<int> presented_{0};
};

class RecordingApp final : public AppControl {
 public:
  void exit(int status) override { status_ = status; }
  std::optional<int> exit_status() const { return status_; }

 private:
  std::optional<int> status_;
};

class RecordingOpener final : public Opener {
 public:
  // When set, every open fails with this text.
  std::optional<std::string> failure;

  quorvalex_core::Result<void, std::string> open(const std::string& target) override {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_.push_back(target);
    if (failure) return quorvalex_core::err(*failure);
    return {};
  }
  std::vector<std::string> opened() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return opened_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

// The answer of one call as the page would see it.
struct Answer {
  bool ok = false;
  std::string text;  // the JSON text of a value, or the error sentence

  bool operator==(const Answer&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  return out << (answer.ok ? "value " : "error ") << answer.text;
}

class RecordingReply final : public Reply {
 public:
  // Waits up to `limit` for the answer; none when it did not come.
  std::optional<Answer> wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    answered_.wait_for(lock, limit, [this] { return answer_.has_value(); });
    return answer_;
  }
  // The answer if it came already.
  std::optional<Answer> now() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answer_;
  }

 protected:
  void deliver_value(std::string json) override { set({true, std::move(json)}); }
  void deliver_error(std::string sentence) override { set({false, std::move(sentence)}); }

 private:
  void set(Answer answer) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      answer_ = std::move(answer);
    }
    answered_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<Answer> answer_;
};

// Services wired to the fakes above (no dialogs: tests that need them add
// the fake dialog service).
struct FakeServices {
  std::shared_ptr<RecordingEmitter> events = std::make_shared<RecordingEmitter>();
  std::shared_ptr<CountingWindow> window = std::make_shared<CountingWindow>();
  std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  Services services;

  FakeServices() {
    services.runtime = std::make_shared<TaskRuntime>();
    services.events = events;
    services.window = window;
    services.app = app;
    services.opener = opener;
  }
};

}  // namespace quorvalex_platform::testing

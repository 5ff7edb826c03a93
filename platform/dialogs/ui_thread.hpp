#pragma once
// Hand work to the UI thread (the default GLib main context) from a pool
// thread and wait for an answer that the UI thread may give later.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace quorvalex_platform::dialogs {

void post_to_ui_thread(std::function<void()> work);
bool on_ui_thread();

// Runs `start` on the UI thread with a `done` callback that the UI thread
// calls once, now or later; only the first call counts.
template <class T>
std::future<T> ask_ui_thread(std::function<void(std::function<void(T)>)> start) {
  struct Answer {
    std::promise<T> promise;
    std::once_flag once;
  };
  auto answer = std::make_shared<Answer>();
  auto future = answer->promise.get_future();
  post_to_ui_thread([answer, start = std::move(start)] {
    start([answer](T value) {
      std::call_once(answer->once, [&] { answer->promise.set_value(std::move(value)); });
    });
  });
  return future;
}

}  // namespace quorvalex_platform::dialogs

#pragma once
// The answer channel of one page call. Exactly one answer reaches the page:
// the first of `succeed` or `fail` wins, later ones are dropped. Both may be
// called from any thread; the bridge carries the answer to the UI thread.

#include <atomic>
#include <memory>
#include <string>

namespace quorvalex_platform {

class Reply {
 public:
  virtual ~Reply() = default;

  // `json` is the complete JSON text of the reply value ("null" for none).
  void succeed(std::string json) {
    if (!answered_.exchange(true)) deliver_value(std::move(json));
  }
  // `sentence` is a finished, user-facing sentence.
  void fail(std::string sentence) {
    if (!answered_.exchange(true)) deliver_error(std::move(sentence));
  }
  bool answered() const { return answered_.load(); }

 protected:
  virtual void deliver_value(std::string json) = 0;
  virtual void deliver_error(std::string sentence) = 0;

 private:
  std::atomic<bool> answered_{false};
};

using ReplyPtr = std::shared_ptr<Reply>;

}  // namespace quorvalex_platform

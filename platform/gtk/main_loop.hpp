#pragma once
#include <atomic>

#include "quorvalex_platform/services.hpp"

typedef struct _GMainLoop GMainLoop;

namespace quorvalex_platform {

// The UI thread's event loop. exit() may be called from any thread; run()
// returns the status that the first exit asked for.
class MainLoop final : public AppControl {
 public:
  MainLoop();
  ~MainLoop() override;
  int run();
  void exit(int status) override;

 private:
  GMainLoop* loop_;
  std::atomic<int> status_{0};
  std::atomic<bool> exiting_{false};
};

}  // namespace quorvalex_platform

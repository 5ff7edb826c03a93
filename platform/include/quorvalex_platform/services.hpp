#pragma once
// What the native commands may ask of the desktop, as small interfaces with
// one GTK/WebKit implementation each (platform/gtk) and fakes for tests
// (quorvalex_platform/testing/fakes.hpp). Every method may be called from any
// thread unless it says otherwise.

#include <memory>
#include <string>
#include <string_view>

#include "quorvalex_core/result.hpp"
#include "quorvalex_platform/state_table.hpp"
#include "quorvalex_platform/task_runtime.hpp"

namespace quorvalex_platform {

namespace dialogs {
class FileDialogs;  // the file-dialog service, platform/dialogs
}
namespace updates {
class Updater;  // the updater service, platform/updates
}

// Events to the page: "request-open" and "request-close" with a null
// payload; the updater's download progress with a JSON payload.
// Delivery failures are dropped: nobody is told.
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  virtual void emit(std::string_view event) = 0;
  virtual void emit_payload(std::string_view event, std::string payload_json) = 0;
};

// The window "main": un-minimise, show and focus it, in that order.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual void present() = 0;
};

// The process as a whole.
class AppControl {
 public:
  virtual ~AppControl() = default;
  // Ends the event loop; the process then ends with `status`.
  virtual void exit(int status) = 0;
};

// The desktop's default application for a link, file or folder
// (`xdg-open`), started as a child process without waiting for it.
class Opener {
 public:
  virtual ~Opener() = default;
  // Fails with the system's text + " (os error N)" when it cannot start.
  virtual quorvalex_core::Result<void, std::string> open(const std::string& target) = 0;
};

// Everything a command reaches besides its arguments and its reply.
struct Services {
  StateTable states;
  std::shared_ptr<TaskRuntime> runtime;
  std::shared_ptr<EventEmitter> events;
  std::shared_ptr<WindowControl> window;
  std::shared_ptr<AppControl> app;
  std::shared_ptr<Opener> opener;
  std::shared_ptr<dialogs::FileDialogs> dialogs;
  std::shared_ptr<updates::Updater> updater;
};

}  // namespace quorvalex_platform

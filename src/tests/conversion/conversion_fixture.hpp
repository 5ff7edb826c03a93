#pragma once
// The conversion commands as the command handler runs them, with a scripted
// dialog service and a real temporary folder.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "conversion/conversion_commands.hpp"
#include "dialogs/testing/scripted_file_dialogs.hpp"
#include "quorvalex_platform/testing/fakes.hpp"
#include "scratch_dir.hpp"

namespace quorvalex_test {

class ConversionCommands : public ::testing::Test {
 protected:
  using Answer = quorvalex_platform::testing::Answer;

  ConversionCommands() {
    fake.services.dialogs = dialogs;
    fake.services.states.manage<quorvalex_desktop::conversion::OutputDirectory>();
  }

  Answer run(quorvalex_desktop::CommandBody body, const char* name, nlohmann::json args = nlohmann::json::object()) {
    return run(body, name, quorvalex_platform::Args::of(name, std::move(args)));
  }
  // Arguments as the page sends them: JSON text, read by the bridge's own streaming parser
  // (megabytes of byte arrays never become a JSON tree).
  Answer run(quorvalex_desktop::CommandBody body, const char* name, const std::string& json_text) {
    auto args = quorvalex_platform::Args::parse(name, json_text);
    if (!args.ok()) return Answer{false, args.error()};
    return run(body, name, std::move(args).value());
  }
  Answer run(quorvalex_desktop::CommandBody body, const char* name, quorvalex_platform::Args args) {
    auto reply = std::make_shared<quorvalex_platform::testing::RecordingReply>();
    quorvalex_desktop::Call call{name, std::move(args), reply, &fake.services};
    body(call);
    // Tens of megabytes of JSON: room for a loaded machine.
    return reply->wait(std::chrono::seconds(60)).value_or(Answer{false, "no answer"});
  }

  // An exception inside the folder's critical section leaves the state poisoned.
  void poison_output_directory() {
    try {
      auto held = fake.services.states.get<quorvalex_desktop::conversion::OutputDirectory>().lock();
      throw std::runtime_error("fault inside");
    } catch (const std::runtime_error&) {
    }
  }

  quorvalex_platform::testing::FakeServices fake;
  std::shared_ptr<quorvalex_platform::dialogs::testing::ScriptedFileDialogs> dialogs =
      std::make_shared<quorvalex_platform::dialogs::testing::ScriptedFileDialogs>();
  ScratchDir dir;
};

}  // namespace quorvalex_test

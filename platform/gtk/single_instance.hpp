#pragma once
// One running instance per user session, through GApplication on the D-Bus
// session bus: the first process owns the application id's bus name; a later
// launch hands its argument list and working folder to it and ends.
// Without a reachable session bus the program runs on, alone.

#include <functional>
#include <string>
#include <vector>

namespace quorvalex_platform {

enum class InstanceRole {
  Primary,    // this process serves; hand-overs arrive through the callback
  HandedOver, // another instance runs and got our arguments: end with 0
};

// `on_hand_over` runs on the UI thread (the default main context) with the
// other launch's arguments (program name first) and working folder ("" when
// it could not tell). Call once, on the main thread, before any window.
InstanceRole claim_single_instance(
    const std::string& application_id, const std::vector<std::string>& arguments,
    std::function<void(std::vector<std::string> arguments, std::string working_folder)> on_hand_over);

// Gives up the bus name, so that a program started next becomes the running
// instance (a restart after an update). Later launches no longer reach this
// process. Call on the UI thread.
void release_single_instance();
// Takes the bus name back after a restart that did not start the new
// program, so that later launches hand over to this process again.
void reclaim_single_instance();

// This process's working folder as the system names it (any bytes), "" when
// it cannot be read; and as lossy UTF-8 text, the form a hand-over carries.
std::string working_folder();
std::string working_folder_text();

}  // namespace quorvalex_platform

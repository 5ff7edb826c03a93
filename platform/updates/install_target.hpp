#pragma once
// How this copy of the program was installed, which decides how an update
// is installed: an AppImage (the AppImage runtime sets $APPIMAGE) is
// replaced in place; the Debian package is upgraded with dpkg through
// pkexec; anything else is left to the system's package manager.

#include <functional>
#include <string>
#include <vector>

#include "quorvalex_core/result.hpp"

namespace quorvalex_platform::updates {

enum class InstallKind { appimage, deb, system };

struct InstallTarget {
  InstallKind kind = InstallKind::system;
  // The file to start again after an update: the AppImage, or the program
  // that the package installs.
  std::string program;
};

inline constexpr const char* kManagedBySystem =
    "Updates of this installation are managed by the system's package manager.";

// The feed's name for the kind: "appimage" or "deb" ("" for system).
std::string feed_kind(InstallKind kind);

// From $APPIMAGE, then whether the running program is the one the Debian
// package installed.
InstallTarget detect_install_target();

// Writes a copy of `package_fd` (from its start) beside the AppImage, made
// executable (0755) and synced, checks it with `verify_copy`, then renames it
// over the AppImage. Nothing is replaced on any failure.
quorvalex_core::Result<void, std::string> replace_appimage(
    const std::string& appimage, int package_fd,
    const std::function<quorvalex_core::Result<void, std::string>(int copy_fd)>& verify_copy);

// Runs `command` + the package path (by default pkexec dpkg -i), from an
// argument vector, and waits for it.
quorvalex_core::Result<void, std::string> install_debian_package(const std::vector<std::string>& command,
                                                                 const std::string& package);

}  // namespace quorvalex_platform::updates

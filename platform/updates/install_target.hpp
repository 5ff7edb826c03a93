#pragma once
// How this copy of the program was installed, which decides how an update
// is installed: an AppImage (the AppImage runtime sets $APPIMAGE) is
// replaced in place; the Debian package is upgraded by the program's own
// root-side step through pkexec; a build run from its build or install
// folder and a copy that another package manager installed do not update
// themselves.

#include <functional>
#include <string>
#include <vector>

#include "quorvalex_core/result.hpp"

namespace quorvalex_platform::updates {

enum class InstallKind { appimage, deb, system, source };

struct InstallTarget {
  InstallKind kind = InstallKind::system;
  // The file to start again after an update: the AppImage, or the program
  // that the package installs.
  std::string program;
};

inline constexpr const char* kManagedBySystem =
    "Updates of this installation are managed by the system's package manager.";
inline constexpr const char* kSourceBuild = "This copy of Quorvalex was built from source and does not update itself.";

// The feed's name for the kind: "appimage" or "deb" ("" for the others).
std::string feed_kind(InstallKind kind);

// From $APPIMAGE, then whether the running program is the one the Debian
// package installed; another program in /usr/bin belongs to the system's
// package manager, and any other (a build folder, /usr/local) is a source build.
InstallTarget detect_install_target();

// Writes a copy of `package_fd` (from its start) beside the AppImage, made
// executable (0755) and synced, checks it with `verify_copy`, then renames it
// over the AppImage. Nothing is replaced on any failure.
quorvalex_core::Result<void, std::string> replace_appimage(
    const std::string& appimage, int package_fd,
    const std::function<quorvalex_core::Result<void, std::string>(int copy_fd)>& verify_copy);

// Runs `argv` (the program searched on PATH) with `environment` added to
// this process's own, and waits: its exit status, or why it could not start.
quorvalex_core::Result<int, std::string> run_and_wait(const std::vector<std::string>& argv,
                                                      const std::vector<std::string>& environment = {});

}  // namespace quorvalex_platform::updates

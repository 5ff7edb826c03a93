/*
 * Finds out how the running program was installed, swaps an AppImage for a new one, and runs a
 * command to its end. Detection tries the most specific evidence first and falls back to a source
 * build. The swap streams the package from an open descriptor into a temporary file, and only a
 * copy that is complete, synced and verified is renamed over the old file.
 */
#include "updates/install_target.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "quorvalex_core/fs/temp_file.hpp"

namespace quorvalex_platform::updates {

namespace {

using quorvalex_core::err;

// Where the Debian package puts the program, and dpkg's list of its files.
constexpr const char* kPackagedProgram = "/usr/bin/quorvalex";
constexpr const char* kPackageFileList = "/var/lib/dpkg/info/quorvalex-desktop.list";

std::string os_error(int error) { return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"; }

// An unreadable link yields an empty string, which detect_install_target ends up treating as a
// source build.
std::string running_program() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

}  // namespace

std::string feed_kind(InstallKind kind) {
  switch (kind) {
    case InstallKind::appimage:
      return "appimage";
    case InstallKind::deb:
      return "deb";
    case InstallKind::system:
    case InstallKind::source:
      break;
  }
  return "";
}

InstallTarget detect_install_target() {
  const char* appimage = std::getenv("APPIMAGE");
  if (appimage && *appimage == '/') return {InstallKind::appimage, appimage};
  const std::string program = running_program();
  // Both facts are needed: the same path without dpkg's list falls through to the folder test and
  // counts as system.
  if (program == kPackagedProgram && ::access(kPackageFileList, F_OK) == 0) return {InstallKind::deb, program};
  const auto folder = std::filesystem::path(program).parent_path();
  if (folder == "/usr/bin" || folder == "/bin") return {InstallKind::system, program};
  return {InstallKind::source, program};
}

quorvalex_core::Result<void, std::string> replace_appimage(
    const std::string& appimage, int package_fd,
    const std::function<quorvalex_core::Result<void, std::string>(int copy_fd)>& verify_copy) {
  const std::string folder = std::filesystem::path(appimage).parent_path().string();
  // The temporary file shares the AppImage's folder because a rename works only within one file
  // system.
  auto copy = quorvalex_core::fs::TempFile::create_in(folder);
  if (!copy) return err("Could not write the update beside the AppImage: " + copy.error().message);
  char buffer[65536];
  // pread takes its own offset, so the copy starts at byte 0 wherever the descriptor stands and
  // leaves its position alone.
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(package_fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return err("Could not read the downloaded update: " + os_error(errno));
    if (got == 0) break;
    if (auto written = copy->write_all(buffer, static_cast<std::size_t>(got)); !written)
      return err("Could not write the update beside the AppImage: " + written.error().message);
    offset += got;
  }
  if (auto made = copy->set_permissions(0755); !made) return err("Could not make the update executable: " + made.error().message);
  if (auto synced = copy->sync(); !synced) return err("Could not write the update beside the AppImage: " + synced.error().message);
  // The copy itself is checked, not package_fd, so the bytes that were verified are the ones
  // renamed into place.
  if (auto verified = verify_copy(copy->fd()); !verified) return verified;
  if (auto moved = copy->persist(appimage); !moved) return err("Could not replace the AppImage: " + moved.error().message);
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure here is ignored because the new AppImage is already in place.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

quorvalex_core::Result<int, std::string> run_and_wait(const std::vector<std::string>& argv,
                                                      const std::vector<std::string>& environment) {
  std::vector<char*> words;
  for (const auto& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  gchar** env = g_get_environ();
  for (const auto& setting : environment) {
    // The first '=' splits, so "A=B=C" sets A to "B=C". g_environ_setenv may move the list, hence
    // the reassignment.
    const auto equals = setting.find('=');
    env = g_environ_setenv(env, setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), TRUE);
  }
  GError* error = nullptr;
  int status = 0;
  const bool started = g_spawn_sync(nullptr, words.data(), env, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                                    nullptr, &status, &error);
  g_strfreev(env);
  if (!started) {
    std::string message = error ? error->message : "it could not be started";
    g_clear_error(&error);
    return err(std::move(message));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by a signal reports 128 plus the signal's number, as shells do: signal 9 gives
  // 137.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace quorvalex_platform::updates

#pragma once
// The updater service: checks the release feed, downloads the package for
// this installation with its signature checked against the release key, and
// installs it (a Debian package through the root step's own program,
// root_step/, which verifies its own copy again). Each found update is a handle (a number) that the page holds
// until it closes it. Every method may be called from any thread; check,
// download and install block and belong on the blocking pool.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "quorvalex_core/result.hpp"
#include "updates/install_target.hpp"
#include "updates/release_feed.hpp"
#include "updates/root_install.hpp"
#include "updates/release_version.hpp"

namespace quorvalex_platform::updates {

inline constexpr std::size_t kMaxFeedBytes = 1'048'576;

struct UpdaterOptions {
  std::string feed_url;
  std::string release_key;  // Base64 of the two-line minisign public-key text
  ReleaseVersion running;
  InstallTarget target;
  std::string download_folder;  // created owner-only when missing
  // The Debian package's installation; by default pkexec runs the root
  // step that the package installed.
  std::function<quorvalex_core::Result<void, std::string>(const RootInstallRequest&)> install_as_root;
  std::string ca_file;  // tests only: the authority of a test server
};

struct FoundUpdate {
  std::uint64_t handle;
  std::string version;
  std::string notes;
};

struct DownloadProgress {
  enum class Kind { started, progress, finished } kind;
  std::optional<std::uint64_t> content_length;  // started
  std::size_t chunk_length = 0;                 // progress
};

class Updater {
 public:
  explicit Updater(UpdaterOptions options);
  ~Updater();

  // Why this installation cannot update itself; nothing when it can.
  std::optional<std::string> unavailable() const;
  // Removes what interrupted downloads left in the download folder. Call once
  // at start, before any download.
  void sweep_downloads() const;

  // Nothing when the feed offers no newer version for this installation.
  quorvalex_core::Result<std::optional<FoundUpdate>, std::string> check(long timeout_ms);
  quorvalex_core::Result<void, std::string> download(std::uint64_t handle, long timeout_ms,
                                                     const std::function<void(const DownloadProgress&)>& progress);
  quorvalex_core::Result<void, std::string> install(std::uint64_t handle);
  // Forgets the handle and its downloaded package.
  void close(std::uint64_t handle);

  const InstallTarget& target() const { return options_.target; }

 private:
  struct Pending;
  std::shared_ptr<Pending> pending(std::uint64_t handle);
  quorvalex_core::Result<void, std::string> install_deb(const Pending& entry);

  UpdaterOptions options_;
  std::mutex mutex_;
  std::uint64_t last_handle_ = 0;
  std::map<std::uint64_t, std::shared_ptr<Pending>> pending_;
};

}  // namespace quorvalex_platform::updates

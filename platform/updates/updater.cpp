/*
 * Takes an update through three calls joined by a handle: check reads the feed and files a Pending
 * entry, download fills that entry with a verified package and its signature, and install hands
 * them to the AppImage replacement or to the root step. The updater's mutex_ guards just the
 * handle map and counter and is held briefly, while an entry's own mutex is held for a whole
 * download or install. Calls work on a shared pointer to the entry, so closing a handle meanwhile
 * does not pull it from under them.
 */
#include "updates/updater.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "quorvalex_core/fs/temp_file.hpp"
#include "quorvalex_core/url.hpp"
#include "updates/https_get.hpp"
#include "updates/minisign.hpp"
#include "updates/signed_release.hpp"

namespace quorvalex_platform::updates {

namespace {

using quorvalex_core::err;

constexpr const char* kUnknownHandle = "This update is no longer available. Check for updates again.";
constexpr const char* kNotDownloaded = "The update has not been downloaded and verified yet.";
constexpr const char* kBusy = "The update is already being downloaded or installed.";
constexpr const char* kNoServer = "This build of Quorvalex has no update server.";

// The build's default origin is a name under .invalid: it is never looked up.
bool names_no_server(const std::string& feed_url) {
  // An address that does not parse or has no host counts as no server too.
  const auto address = quorvalex_core::url::parse(feed_url);
  return !address || !address->host || address->host->ends_with(".invalid");
}

}  // namespace

// The state behind one handle. package and signature are set together, after the last check of a
// download has passed, so install takes their presence as proof of a verified package.
// signature_text keeps the signature as the feed gave it, for the root side to read.
struct Updater::Pending {
  Release release;
  std::mutex work;  // one download or install at a time
  std::optional<quorvalex_core::fs::TempFile> package;
  std::optional<minisign::Signature> signature;
  std::string signature_text;
};

Updater::Updater(UpdaterOptions options) : options_(std::move(options)) {
  if (!options_.install_as_root)
    options_.install_as_root = [](const RootInstallRequest& request) {
      return request_root_install(kPkexecProgram, kRootStepProgram, request);
    };
}
Updater::~Updater() = default;

std::shared_ptr<Updater::Pending> Updater::pending(std::uint64_t handle) {
  // Held for the lookup alone; the returned copy of the pointer keeps the entry alive after the
  // lock is gone.
  std::lock_guard lock(mutex_);
  const auto found = pending_.find(handle);
  return found == pending_.end() ? nullptr : found->second;
}

std::optional<std::string> Updater::unavailable() const {
  // The first reason wins: a source build without a server reports the missing server.
  if (names_no_server(options_.feed_url)) return kNoServer;
  if (options_.target.kind == InstallKind::source) return kSourceBuild;
  if (feed_kind(options_.target.kind).empty()) return kManagedBySystem;
  return std::nullopt;
}

void Updater::sweep_downloads() const {
  std::error_code failed;
  // A folder that does not exist yet sets the error code and yields an empty range, so a first
  // start passes quietly.
  for (const auto& entry : std::filesystem::directory_iterator(options_.download_folder, failed)) {
    // Only the temporary files of this updater: ".tmp" and 6 more characters.
    const std::string name = entry.path().filename().string();
    // For example ".tmpAb12Cd", 4 + 6 = 10 characters. A live download's file would match as well,
    // which is why main sweeps only after a launch that hands over to a running instance has left.
    if (name.size() == 10 && name.starts_with(".tmp")) std::filesystem::remove(entry.path(), failed);
  }
}

quorvalex_core::Result<std::optional<FoundUpdate>, std::string> Updater::check(long timeout_ms) {
  if (auto reason = unavailable()) return err(std::move(*reason));
  const std::string kind = feed_kind(options_.target.kind);
  std::string body;
  GetHandlers handlers{nullptr, [&](const char* data, std::size_t size) {
                         body.append(data, size);
                         return true;
                       }};
  if (auto got = https_get(options_.feed_url, {timeout_ms, kMaxFeedBytes}, options_.ca_file, handlers); !got)
    return err(std::move(got).error());
  auto release = read_release_feed(body, options_.feed_url, kind);
  if (!release) return err(std::move(release).error());
  // An older or equal version and a release without a package for this kind are both a success
  // with nothing found. Filed entries therefore have a package, which download relies on when it
  // dereferences it.
  if (release->version <= options_.running || !release->package) return std::optional<FoundUpdate>();
  auto entry = std::make_shared<Pending>();
  entry->release = std::move(release).value();
  std::lock_guard lock(mutex_);
  // Counting starts at 1 and a number is not reused after close, so a stale handle cannot reach a
  // later update. Each successful check files a new entry, even for the same release.
  const std::uint64_t handle = ++last_handle_;
  // Filled before the entry is moved into the map, because the local pointer is null afterwards.
  FoundUpdate found{handle, entry->release.version.text(), entry->release.notes};
  pending_.emplace(handle, std::move(entry));
  return std::optional<FoundUpdate>(std::move(found));
}

quorvalex_core::Result<void, std::string> Updater::download(
    std::uint64_t handle, long timeout_ms, const std::function<void(const DownloadProgress&)>& progress) {
  const auto entry = pending(handle);
  if (!entry) return err(std::string(kUnknownHandle));
  // A second call on the same handle fails at once with kBusy instead of waiting for the first.
  std::unique_lock work(entry->work, std::try_to_lock);
  if (!work.owns_lock()) return err(std::string(kBusy));
  // Dropped before anything can fail, so a failed repeat download leaves nothing to install.
  entry->package.reset();
  entry->signature.reset();

  const auto key = minisign::read_configured_key(options_.release_key);
  if (!key) return err(key.error());
  const auto& package = *entry->release.package;
  auto signature = minisign::read_signature(package.signature);
  if (!signature) return err(std::move(signature).error());

  std::error_code ignored;
  std::filesystem::create_directories(options_.download_folder, ignored);
  ::chmod(options_.download_folder.c_str(), 0700);
  auto file = quorvalex_core::fs::TempFile::create_in(options_.download_folder);
  if (!file) return err("Could not store the update: " + file.error().message);

  // Fed with the same chunks that go to the file, which spares a second pass over the package.
  minisign::Verification verification(*key, *signature);
  GetHandlers handlers{
      [&](std::optional<std::uint64_t> total) { progress({DownloadProgress::Kind::started, total, 0}); },
      [&](const char* data, std::size_t size) {
        if (!file->write_all(data, size)) return false;
        verification.update(data, size);
        progress({DownloadProgress::Kind::progress, std::nullopt, size});
        return true;
      }};
  if (auto got = https_get(package.url, {timeout_ms, kMaxPackageBytes}, options_.ca_file, handlers); !got)
    return err(std::move(got).error());
  // Says that the transfer is over, not that the package is good: the sync and the checks below
  // can still fail.
  progress({DownloadProgress::Kind::finished, std::nullopt, 0});
  if (auto synced = file->sync(); !synced) return err("Could not store the update: " + synced.error().message);
  // Comes before check_signed_release, which takes the trusted comment at its word.
  if (auto verified = verification.finish(); !verified) return verified;
  if (auto named = check_signed_release(*signature, entry->release.version, options_.running, options_.target.kind);
      !named)
    return named;
  // Until here the file belongs to this call alone, so the early returns above leave the entry
  // empty.
  entry->package.emplace(std::move(file).value());
  entry->signature = std::move(signature).value();
  entry->signature_text = package.signature;
  return {};
}

quorvalex_core::Result<void, std::string> Updater::install(std::uint64_t handle) {
  const auto entry = pending(handle);
  if (!entry) return err(std::string(kUnknownHandle));
  std::unique_lock work(entry->work, std::try_to_lock);
  if (!work.owns_lock()) return err(std::string(kBusy));
  if (!entry->package || !entry->signature) return err(std::string(kNotDownloaded));
  const auto key = minisign::read_configured_key(options_.release_key);
  if (!key) return err(key.error());
  const auto& signature = *entry->signature;
  switch (options_.target.kind) {
    case InstallKind::appimage:
      // What lands beside the AppImage is checked again, as written.
      return replace_appimage(options_.target.program, entry->package->fd(),
                              [&](int copy) { return verify_descriptor(*key, signature, copy); });
    case InstallKind::deb:
      return install_deb(*entry);
    case InstallKind::system:
    case InstallKind::source:
      break;
  }
  return err(unavailable().value_or(kManagedBySystem));
}

// The signature file is a local object that lives until install_as_root returns, so that function
// must not return before the root side has finished with the path.
quorvalex_core::Result<void, std::string> Updater::install_deb(const Pending& entry) {
  // The root side reads the signature from a file beside the package.
  auto signature = quorvalex_core::fs::TempFile::create_in(options_.download_folder);
  if (!signature) return err("Could not store the update: " + signature.error().message);
  if (auto written = signature->write_all(entry.signature_text); !written)
    return err("Could not store the update: " + written.error().message);
  return options_.install_as_root({entry.package->path(), signature->path(), entry.release.version.text()});
}

void Updater::close(std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  // An unknown handle is ignored. A download still running keeps its entry until it returns, and
  // the result is then dropped with it.
  pending_.erase(handle);
}

}  // namespace quorvalex_platform::updates

#include "updates/updater.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "quorvalex_core/fs/temp_file.hpp"
#include "quorvalex_core/url.hpp"
#include "updates/https_get.hpp"
#include "updates/minisign.hpp"

namespace quorvalex_platform::updates {

namespace {

using quorvalex_core::err;

constexpr const char* kUnknownHandle = "This update is no longer available. Check for updates again.";
constexpr const char* kNotDownloaded = "The update has not been downloaded and verified yet.";
constexpr const char* kBusy = "The update is already being downloaded or installed.";
constexpr const char* kNoServer = "This build of Quorvalex has no update server.";

// The build's default origin is a name under .invalid: it is never looked up.
bool names_no_server(const std::string& feed_url) {
  const auto address = quorvalex_core::url::parse(feed_url);
  return !address || !address->host || address->host->ends_with(".invalid");
}

// The release's version as the signature's trusted comment names it, a
// "version:x.y.z" word: the feed itself is not signed, so an older signed
// package cannot pass for the announced one.
std::optional<ReleaseVersion> signed_version(const std::string& trusted_comment) {
  std::istringstream words(trusted_comment);
  for (std::string word; words >> word;) {
    if (word.starts_with("version:")) return parse_release_version(std::string_view(word).substr(8));
  }
  return std::nullopt;
}

quorvalex_core::Result<void, std::string> verify_fd(const minisign::PublicKey& key,
                                                    const minisign::Signature& signature, int fd) {
  minisign::Verification verification(key, signature);
  char buffer[65536];
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return err(std::string("Could not read the downloaded update."));
    if (got == 0) break;
    verification.update(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  return verification.finish();
}

}  // namespace

struct Updater::Pending {
  Release release;
  std::mutex work;  // one download or install at a time
  std::optional<quorvalex_core::fs::TempFile> package;
  std::optional<minisign::Signature> signature;
};

Updater::Updater(UpdaterOptions options) : options_(std::move(options)) {}
Updater::~Updater() = default;

std::shared_ptr<Updater::Pending> Updater::pending(std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  const auto found = pending_.find(handle);
  return found == pending_.end() ? nullptr : found->second;
}

quorvalex_core::Result<std::optional<FoundUpdate>, std::string> Updater::check(long timeout_ms) {
  const std::string kind = feed_kind(options_.target.kind);
  if (kind.empty()) return err(std::string(kManagedBySystem));
  if (names_no_server(options_.feed_url)) return err(std::string(kNoServer));
  std::string body;
  GetHandlers handlers{nullptr, [&](const char* data, std::size_t size) {
                         body.append(data, size);
                         return true;
                       }};
  if (auto got = https_get(options_.feed_url, {timeout_ms, kMaxFeedBytes}, options_.ca_file, handlers); !got)
    return err(std::move(got).error());
  auto release = read_release_feed(body, options_.feed_url, kind);
  if (!release) return err(std::move(release).error());
  if (release->version <= options_.running || !release->package) return std::optional<FoundUpdate>();
  auto entry = std::make_shared<Pending>();
  entry->release = std::move(release).value();
  std::lock_guard lock(mutex_);
  const std::uint64_t handle = ++last_handle_;
  FoundUpdate found{handle, entry->release.version.text(), entry->release.notes};
  pending_.emplace(handle, std::move(entry));
  return std::optional<FoundUpdate>(std::move(found));
}

quorvalex_core::Result<void, std::string> Updater::download(
    std::uint64_t handle, long timeout_ms, const std::function<void(const DownloadProgress&)>& progress) {
  const auto entry = pending(handle);
  if (!entry) return err(std::string(kUnknownHandle));
  std::unique_lock work(entry->work, std::try_to_lock);
  if (!work.owns_lock()) return err(std::string(kBusy));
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
  progress({DownloadProgress::Kind::finished, std::nullopt, 0});
  if (auto synced = file->sync(); !synced) return err("Could not store the update: " + synced.error().message);
  if (auto verified = verification.finish(); !verified) return verified;

  const auto version = signed_version(signature->trusted_comment);
  if (!version) return err(std::string("The update's signature names no release version."));
  if (*version != entry->release.version)
    return err("The downloaded package is version " + version->text() + ", not the announced " +
               entry->release.version.text() + ".");
  if (*version <= options_.running)
    return err("The downloaded package is version " + version->text() + ", which is not newer than this one.");
  entry->package.emplace(std::move(file).value());
  entry->signature = std::move(signature).value();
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
                              [&](int copy) { return verify_fd(*key, signature, copy); });
    case InstallKind::deb:
      if (auto verified = verify_fd(*key, signature, entry->package->fd()); !verified) return verified;
      return install_debian_package(options_.deb_install_command, entry->package->path());
    case InstallKind::system:
      break;
  }
  return err(std::string(kManagedBySystem));
}

void Updater::close(std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  pending_.erase(handle);
}

}  // namespace quorvalex_platform::updates

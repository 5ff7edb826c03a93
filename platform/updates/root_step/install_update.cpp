/*
 * Checks and installs a Debian package as root for the user pkexec names. run_root_step tests how
 * it was started and resolves the caller; install_as_root then parses the key, versions and
 * signature before it touches the package, so a malformed request leaves no copy behind.
 * Descriptor and PrivateFolder clean up in their destructors, which lets the steps return early on
 * failure. Errors travel up as text and become a StepOutcome at the top.
 */
#include "updates/root_step/install_update.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "updates/minisign.hpp"
#include "updates/root_step/run_program.hpp"
#include "updates/signed_release.hpp"

namespace quorvalex_platform::updates::root_step {

namespace {

using quorvalex_core::err;

// A fixed name, so the caller's own file name never reaches the install command.
constexpr const char* kCopyName = "quorvalex-desktop.deb";
constexpr int kNotInstalled = 1;
constexpr int kNotStartedByPkexec = 2;

std::string os_error(int error) { return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"; }

// Owns one descriptor and closes it at the end of its scope. A negative value owns nothing, so the
// result of a failed open() can be stored first and tested afterwards.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A fresh folder of mode 0700 (mkdtemp's own) holding at most the copy;
// both are removed at the end, whatever happened.
class PrivateFolder {
 public:
  static quorvalex_core::Result<PrivateFolder, std::string> create(const std::string& base) {
    // mkdtemp replaces the six X's in place, so `pattern` holds the folder's real path afterwards.
    std::string pattern = base + "/quorvalex-update-XXXXXX";
    if (!::mkdtemp(pattern.data())) return err("Could not make a private folder for the update: " + os_error(errno));
    return PrivateFolder(std::move(pattern));
  }
  // A moved-from string need not be empty, so it is cleared by hand: the empty path tells the old
  // object's destructor to delete nothing.
  PrivateFolder(PrivateFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  ~PrivateFolder() {
    if (path_.empty()) return;
    ::unlink(copy().c_str());
    ::rmdir(path_.c_str());
  }
  std::string copy() const { return path_ + "/" + kCopyName; }

 private:
  explicit PrivateFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Reads up to `limit` bytes of `from` into `sink`; more is refused, whatever
// the size the file had when it was opened.
template <typename Sink>
quorvalex_core::Result<void, std::string> read_bounded(int from, std::size_t limit, const std::string& what,
                                                       Sink&& sink) {
  char buffer[65536];
  std::size_t total = 0;
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return err("Could not read the " + what + ": " + os_error(errno));
    if (got == 0) return {};
    total += static_cast<std::size_t>(got);
    // Counted before the sink sees the block, so the sink never gets more than `limit` bytes; a
    // file of exactly `limit` bytes passes.
    if (total > limit) return err("The " + what + " is larger than its limit.");
    // A failure of the sink, such as a full disk in write_all, stops the reading and is passed on
    // as it is.
    if (auto kept = sink(buffer, static_cast<std::size_t>(got)); !kept) return kept;
  }
}

quorvalex_core::Result<void, std::string> write_all(int fd, const char* data, std::size_t size) {
  // write may take only part of the data: after 4096 of 65536 bytes the pointer moves on by 4096
  // and 61440 remain for the next round.
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return err("Could not copy the update package: " + os_error(errno));
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return {};
}

quorvalex_core::Result<std::string, std::string> read_signature_text(const Caller& caller, const std::string& path) {
  auto opened = open_as_caller(caller, path, kMaxSignatureBytes, "update signature");
  if (!opened) return err(std::move(opened).error());
  // Takes over the descriptor from open_as_caller, so both returns below close it.
  Descriptor file(opened.value());
  std::string text;
  auto read = read_bounded(file.get(), kMaxSignatureBytes, "update signature", [&](const char* data, std::size_t size) {
    text.append(data, size);
    return quorvalex_core::Result<void, std::string>();
  });
  if (!read) return err(std::move(read).error());
  return text;
}

}  // namespace

quorvalex_core::Result<void, std::string> install_as_root(const RootInstallRequest& request, const Caller& caller,
                                                          const RootInstallSettings& settings) {
  // The key and the running version come from `settings`, which main fills with built-in values;
  // the request supplies only the announced version, so the calling user cannot name another key.
  const auto key = minisign::read_configured_key(settings.release_key);
  if (!key) return err(key.error());
  const auto running = parse_release_version(settings.running_version);
  if (!running) return err(std::string("This program's own version is not a release version."));
  const auto announced = parse_release_version(request.version);
  if (!announced) return err(std::string("The update's version is not a release version."));
  auto signature_text = read_signature_text(caller, request.signature);
  if (!signature_text) return err(std::move(signature_text).error());
  auto signature = minisign::read_signature(signature_text.value());
  if (!signature) return err(std::move(signature).error());

  auto source = open_as_caller(caller, request.package, kMaxPackageBytes, "update package");
  if (!source) return err(std::move(source).error());
  Descriptor from(source.value());
  auto folder = PrivateFolder::create(settings.work_base);
  if (!folder) return err(std::move(folder).error());
  const std::string copy_path = folder->copy();
  // O_EXCL insists that this call creates the file, and O_RDWR lets one descriptor serve both the
  // copying and the verification, without opening the path again in between.
  Descriptor copy(::open(copy_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (copy.get() < 0) return err("Could not copy the update package: " + os_error(errno));
  if (auto copied = read_bounded(from.get(), kMaxPackageBytes, "update package",
                                 [&](const char* data, std::size_t size) { return write_all(copy.get(), data, size); });
      !copied)
    return copied;
  // From here on only root can change the bytes: what verifies is what installs.
  if (auto verified = verify_descriptor(*key, *signature, copy.get()); !verified) return verified;
  // By now the signature has verified, so what it says can be held against the announced version,
  // the running version and the package kind.
  if (auto named = check_signed_release(*signature, *announced, *running, InstallKind::deb); !named) return named;

  std::vector<std::string> command = settings.install_command;
  // The path is absolute because `work_base` is, so apt-get takes it as a file and not as a
  // package name.
  command.push_back(copy_path);
  // Has to wait for the command to end: `folder` deletes the copy when this function returns, and
  // the installer reads it until then.
  const auto status = run_program(command, settings.install_environment);
  if (!status) return err("Could not start the package installation: " + status.error());
  if (status.value() != 0) return err(std::string("The package installation did not complete."));
  return {};
}

StepOutcome run_root_step(const std::vector<std::string>& arguments, const char* pkexec_uid,
                          const RootInstallSettings& settings) {
  if (arguments.size() != 4) return {kNotStartedByPkexec, "Usage: install-update PACKAGE SIGNATURE VERSION"};
  // Both ids must be root: CallerRights lowers only the effective one, and a real id of 0 lets it
  // return.
  if (::geteuid() != 0 || ::getuid() != 0) return {kNotStartedByPkexec, "This step runs only as root, through pkexec."};
  auto caller = caller_from_pkexec_uid(pkexec_uid);
  if (!caller) return {kNotStartedByPkexec, caller.error()};
  // arguments[0] is the program's own name, so the request starts at 1. From here on a failure
  // counts as not installed, no longer as a wrong start.
  auto installed = install_as_root({arguments[1], arguments[2], arguments[3]}, caller.value(), settings);
  if (!installed) return {kNotInstalled, installed.error()};
  return {};
}

}  // namespace quorvalex_platform::updates::root_step

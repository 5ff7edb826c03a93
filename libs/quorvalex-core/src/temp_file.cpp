/*
 * Creates a new file under a random name and later renames it into place or deletes it. The calls
 * go in the order create_in, write_all, sync, then persist or persist_noreplace. Until persisted_
 * is set the object owns the name on disk, and close or the destructor removes it, so an early
 * return on an error leaves no file behind. Create it in the destination's folder, as a rename
 * can't cross file systems.
 */
#include "quorvalex_core/fs/temp_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

#include "quorvalex_core/paths.hpp"

namespace quorvalex_core::fs {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::mt19937_64 seeded_generator() {
  std::uint64_t seed = 0;
  if (getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) {
    seed = std::random_device{}();
  }
  return std::mt19937_64(seed);
}

}  // namespace

// Each thread has its own generator, so no lock is needed. Six characters out of 62 give about
// 56.8 billion names; a clash is still possible, and create_in handles it.
std::string TempFile::random_name() {
  thread_local std::mt19937_64 generator = seeded_generator();
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string name(6, ' ');
  for (char& c : name) c = kAlphabet[pick(generator)];
  return name;
}

IoResult<TempFile> TempFile::create_in(std::string_view folder) {
  return create_in(folder, &TempFile::random_name);
}

IoResult<TempFile> TempFile::create_in(std::string_view folder, const NameSource& next_name) {
  // An absolute path keeps the later rename and unlink on the same file even if the process
  // changes its current folder.
  const auto absolute_folder = paths::absolute(folder);
  if (!absolute_folder) return err(last_os_error());
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    std::string path = paths::join(*absolute_folder, ".tmp" + next_name());
    // O_EXCL fails on an existing name instead of opening it; that case alone is retried, with a
    // new name.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return err(with_path(last_os_error(), path));
    }
    // From here on the object owns the file, so a failing fchmod also removes it.
    TempFile file(fd, std::move(path));
    // open() applied the umask; set the mode itself so it never matters.
    if (::fchmod(fd, 0600) != 0) return err(with_path(last_os_error(), file.path_));
    return file;
  }
  return err(with_path(error_of_kind(ErrorKind::AlreadyExists, "too many temporary files exist"),
                       folder));
}

// A moved-from file has no descriptor and no path, so it removes nothing.
TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::exchange(other.path_, {})),
      persisted_(other.persisted_) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    // Drops the file held so far, deleting it unless it was persisted, before the members are
    // overwritten.
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::exchange(other.path_, {});
    persisted_ = other.persisted_;
  }
  return *this;
}

TempFile::~TempFile() { close(); }

// May run twice, as an explicit call is followed by the destructor: the reset fd_ and path_ make
// the second run do nothing.
void TempFile::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!persisted_ && !path_.empty()) {
    ::unlink(path_.c_str());
    path_.clear();
  }
}

IoResult<void> TempFile::write_all(std::string_view bytes) {
  return write_all(bytes.data(), bytes.size());
}

// write may take only part of the data: after 4 of 10 bytes the loop goes on with the other 6.
IoResult<void> TempFile::write_all(const void* data, std::size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd_, at, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return err(with_path(last_os_error(), path_));
    }
    // Without this exit a write that makes no progress would loop forever.
    if (written == 0) {
      return err(with_path(error_of_kind(ErrorKind::WriteZero, "failed to write whole buffer"),
                           path_));
    }
    at += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

// Has to come before the rename, or a crash could leave the final name pointing to data that never
// reached the disk.
IoResult<void> TempFile::sync() {
  if (::fsync(fd_) != 0) return err(last_os_error());
  return {};
}

IoResult<void> TempFile::set_permissions(mode_t mode) {
  if (::fchmod(fd_, mode) != 0) return err(last_os_error());
  return {};
}

// Replaces an existing destination. A failure leaves persisted_ false, so close still deletes the
// temporary file.
IoResult<void> TempFile::persist(const std::string& destination) {
  if (::rename(path_.c_str(), destination.c_str()) != 0) return err(last_os_error());
  persisted_ = true;
  return {};
}

IoResult<void> TempFile::persist_noreplace(const std::string& destination) {
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
    persisted_ = true;
    return {};
  }
  // These two codes mean that the kernel or the file system lacks the call or its flag; others,
  // such as EEXIST, are final.
  if (errno != ENOSYS && errno != EINVAL) return err(last_os_error());
  // No atomic no-replace rename on this file system: link(2) refuses an
  // existing name just the same.
  if (::link(path_.c_str(), destination.c_str()) != 0) return err(last_os_error());
  ::unlink(path_.c_str());
  // The temporary name is given up now; without the flag close would unlink it again.
  persisted_ = true;
  return {};
}

}  // namespace quorvalex_core::fs

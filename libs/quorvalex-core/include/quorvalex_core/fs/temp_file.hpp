#pragma once
// A temporary file beside its destination, moved into place atomically.
//
//   auto tmp = TempFile::create_in(folder);      // ".tmp" + 6 of A-Z a-z 0-9
//   tmp->write_all(bytes); tmp->sync();           // fsync: data and metadata
//   tmp->persist(destination);                    // rename(2), replaces
//   tmp->persist_noreplace(destination);          // never replaces
//
// Creation is O_RDWR|O_CREAT|O_EXCL|O_CLOEXEC followed by an explicit
// fchmod(0600), so the umask never matters. A name that exists is replaced by
// a fresh random one, up to 65,536 attempts; then the error is "too many
// temporary files exist" + " at path " + the quoted folder as given (kind
// AlreadyExists).
//
// Messages: a failure to create the file or to write into it is the system's
// message + " at path " + the quoted full path of the temporary file (kind of
// the system error); sync, set_permissions and the renames give the system's
// error unchanged. `path()` is absolute (a relative folder is taken from the
// working folder at creation), so the file is found again whatever happens to
// the working folder.
//
// Lifetime: the destructor closes the descriptor and removes the file unless a
// persist succeeded. A failed persist keeps ownership: the file is removed
// later. After a successful persist the descriptor stays open until close()
// or the destructor.
//
// Writes past RLIMIT_FSIZE raise SIGXFSZ; a process that wants the EFBIG error
// instead must ignore that signal.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "quorvalex_core/error.hpp"

namespace quorvalex_core::fs {

class TempFile {
 public:
  static constexpr int kMaxAttempts = 65536;

  // Gives the 6 characters after ".tmp" for each attempt (tests use a fixed
  // one to force collisions).
  using NameSource = std::function<std::string()>;

  static IoResult<TempFile> create_in(std::string_view folder);
  static IoResult<TempFile> create_in(std::string_view folder, const NameSource& next_name);

  // 6 random characters of A-Z, a-z and 0-9.
  static std::string random_name();

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  bool persisted() const { return persisted_; }

  // Writes every byte (short writes and EINTR retried).
  IoResult<void> write_all(std::string_view bytes);
  IoResult<void> write_all(const void* data, std::size_t size);
  IoResult<void> sync();
  IoResult<void> set_permissions(mode_t mode);

  // rename(2) onto `destination`, replacing whatever file is there.
  IoResult<void> persist(const std::string& destination);
  // Fails with kind AlreadyExists when any entry named `destination` exists.
  // renameat2(RENAME_NOREPLACE); where the file system lacks it (ENOSYS,
  // EINVAL), link(2) then unlink of the temporary name.
  IoResult<void> persist_noreplace(const std::string& destination);

  // Closes the descriptor (the file stays if persisted, else is removed now).
  void close();

 private:
  TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_ = -1;
  std::string path_;
  bool persisted_ = false;
};

}  // namespace quorvalex_core::fs

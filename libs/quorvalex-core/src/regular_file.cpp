/*
 * Reads a whole regular file into a string or a byte vector, up to a limit. Both public functions
 * share read_into, which opens first and then examines the open descriptor, so the file checked is
 * the file read. A failure names the step where it arose, from which callers choose their message.
 */
#include "quorvalex_core/fs/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quorvalex_core::fs {
namespace {

// Closes the descriptor on every return path. It must get a valid one, so it is built after the
// check of open.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

ReadFailure failure(ReadStep step, Error error = {}) { return ReadFailure{step, std::move(error)}; }

template <class Buffer>
ReadResult<Buffer> read_into(const std::string& path, std::uint64_t limit, Links links) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang before fstat could reject it.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (links == Links::Refuse) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    // With O_NOFOLLOW, ELOOP can mean that the last component is a link; when links are followed
    // it means too many of them and stays an Open failure.
    const int code = errno;
    return err(failure(links == Links::Refuse && code == ELOOP ? ReadStep::Link : ReadStep::Open,
                       os_error(code)));
  }
  const Descriptor file(fd);

  struct stat info{};
  if (::fstat(fd, &info) != 0) return err(failure(ReadStep::Metadata, last_os_error()));
  if (!S_ISREG(info.st_mode)) return err(failure(ReadStep::NotRegular));

  // One byte past the limit tells an oversized file without reading it all.
  const std::uint64_t cap = limit == UINT64_MAX ? limit : limit + 1;
  // The extra byte leaves room for the read that finds the end: a 100-byte file gets 101 bytes and
  // needs no growth. Files that report size 0, as many in /proc do, start with up to 8192.
  const std::uint64_t expected = std::min<std::uint64_t>(
      cap, info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) + 1 : 8192);
  Buffer buffer;
  buffer.resize(static_cast<std::size_t>(expected));
  std::size_t filled = 0;
  while (filled < cap) {
    if (filled == buffer.size()) {
      buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(cap, buffer.size() * 2)));
    }
    const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return err(failure(ReadStep::Read, last_os_error()));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  buffer.resize(filled);
  if (filled > limit) return err(failure(ReadStep::TooLarge));
  return buffer;
}

}  // namespace

ReadResult<std::string> read_regular_file(const std::string& path, std::uint64_t limit,
                                          Links links) {
  return read_into<std::string>(path, limit, links);
}

ReadResult<std::vector<std::uint8_t>> read_regular_file_bytes(const std::string& path,
                                                              std::uint64_t limit, Links links) {
  return read_into<std::vector<std::uint8_t>>(path, limit, links);
}

}  // namespace quorvalex_core::fs

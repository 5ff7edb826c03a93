#pragma once
// Reading a file that must be a regular file, within a size limit.
//
// The file is opened with O_RDONLY|O_NONBLOCK|O_CLOEXEC (plus O_NOFOLLOW under
// Links::Refuse), checked with fstat on the open descriptor, and read up to
// limit + 1 bytes. So a FIFO, a device or a link swapped in after an lstat can
// neither hang nor redirect the read, and memory stays bounded whatever the
// file's size.
//
// The outcome says which step failed, so each caller words its own sentence:
//   Open        open(2) failed (error = the system's)
//   Link        Links::Refuse and the final component is a symbolic link
//               (open gave ELOOP; error = the system's)
//   Metadata    fstat failed (error = the system's)
//   NotRegular  a directory, FIFO, device or socket (error.message empty)
//   Read        read(2) failed (error = the system's)
//   TooLarge    more than `limit` bytes (error.message empty)

#include <cstdint>
#include <string>
#include <vector>

#include "quorvalex_core/error.hpp"

namespace quorvalex_core::fs {

enum class Links { Follow, Refuse };

enum class ReadStep { Open, Link, Metadata, NotRegular, Read, TooLarge };

struct ReadFailure {
  ReadStep step;
  Error error;  // the system's error where there is one
};

template <class T>
using ReadResult = Result<T, ReadFailure>;

ReadResult<std::string> read_regular_file(const std::string& path, std::uint64_t limit,
                                          Links links = Links::Follow);
ReadResult<std::vector<std::uint8_t>> read_regular_file_bytes(const std::string& path,
                                                              std::uint64_t limit,
                                                              Links links = Links::Follow);

}  // namespace quorvalex_core::fs

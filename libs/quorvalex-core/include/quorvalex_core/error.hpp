#pragma once
// The one failure record of the document core: a kind and a message.
//
// Callers show `message` only; `kind` is for decisions (an export that finds
// its destination taken tests `ErrorKind::AlreadyExists`). System failures
// come from `os_error(errno)`: the system's text followed by " (os error N)",
// with the kind that errno maps to, and `os_code` keeps N.

#include <string>

#include "quorvalex_core/result.hpp"

namespace quorvalex_core {

enum class ErrorKind {
  // Kinds of the program's own failures.
  Other,          // the program's own sentences
  InvalidData,    // bytes that are not what they must be (text that is not UTF-8)
  UnexpectedEof,
  WriteZero,      // a write that could make no progress
  // Kinds that errno values map to (see kind_from_errno).
  NotFound,                 // ENOENT
  PermissionDenied,         // EACCES, EPERM
  AlreadyExists,            // EEXIST
  InvalidInput,             // EINVAL
  WouldBlock,               // EAGAIN / EWOULDBLOCK
  Interrupted,              // EINTR
  NotADirectory,            // ENOTDIR
  IsADirectory,             // EISDIR
  DirectoryNotEmpty,        // ENOTEMPTY
  ReadOnlyFilesystem,       // EROFS
  FilesystemLoop,           // ELOOP
  StaleNetworkFileHandle,   // ESTALE
  StorageFull,              // ENOSPC
  FilesystemQuotaExceeded,  // EDQUOT
  FileTooLarge,             // EFBIG
  NotSeekable,              // ESPIPE
  ResourceBusy,             // EBUSY
  ExecutableFileBusy,       // ETXTBSY
  Deadlock,                 // EDEADLK
  CrossesDevices,           // EXDEV
  TooManyLinks,             // EMLINK
  InvalidFilename,          // ENAMETOOLONG
  ArgumentListTooLong,      // E2BIG
  OutOfMemory,              // ENOMEM
  Unsupported,              // ENOSYS
  BrokenPipe,               // EPIPE
  TimedOut,                 // ETIMEDOUT
  InProgress,               // EINPROGRESS
  ConnectionRefused,        // ECONNREFUSED
  ConnectionReset,          // ECONNRESET
  ConnectionAborted,        // ECONNABORTED
  NotConnected,             // ENOTCONN
  AddrInUse,                // EADDRINUSE
  AddrNotAvailable,         // EADDRNOTAVAIL
  NetworkDown,              // ENETDOWN
  NetworkUnreachable,       // ENETUNREACH
  HostUnreachable,          // EHOSTUNREACH
  Uncategorized,            // any other errno value
};

struct Error {
  ErrorKind kind = ErrorKind::Other;
  std::string message;
  int os_code = 0;  // the errno value of a system failure, 0 for the program's own

  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using IoResult = Result<T, Error>;

// The kind that an errno value stands for.
ErrorKind kind_from_errno(int errno_value);

// A system failure: strerror's text + " (os error N)", kind from errno.
Error os_error(int errno_value);

// os_error(errno) of the calling thread's current errno.
Error last_os_error();

// One of the program's own sentences (kind Other unless given).
Error other_error(std::string message);
Error error_of_kind(ErrorKind kind, std::string message);

// The same failure with " at path " and the quoted path appended to its message
// (kind and os_code kept). Quoting as paths::quoted.
Error with_path(Error error, std::string_view path);

// A stable English name of a kind ("NotFound"), for logs and test output.
const char* kind_name(ErrorKind kind);

}  // namespace quorvalex_core

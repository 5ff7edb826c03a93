/*
 * Builds Error values from a kind, a message and an errno number, and names the kinds. os_error
 * derives the kind and the text from errno, while other_error and error_of_kind take the message
 * from the caller and store 0, which marks an error with no system call behind it. with_path
 * extends the message of a finished error and leaves its kind and number alone, so callers can
 * still branch on them.
 */
#include "quorvalex_core/error.hpp"

#include <cerrno>
#include <cstring>

#include "quorvalex_core/paths.hpp"

namespace quorvalex_core {

// Several errno values may share one kind, as EACCES and EPERM do, and an unlisted one such as EIO
// becomes Uncategorized. os_error stores the number next to the kind, so that detail is not lost.
ErrorKind kind_from_errno(int errno_value) {
  switch (errno_value) {
    case E2BIG: return ErrorKind::ArgumentListTooLong;
    case EADDRINUSE: return ErrorKind::AddrInUse;
    case EADDRNOTAVAIL: return ErrorKind::AddrNotAvailable;
    case EBUSY: return ErrorKind::ResourceBusy;
    case ECONNABORTED: return ErrorKind::ConnectionAborted;
    case ECONNREFUSED: return ErrorKind::ConnectionRefused;
    case ECONNRESET: return ErrorKind::ConnectionReset;
    case EDEADLK: return ErrorKind::Deadlock;
    case EDQUOT: return ErrorKind::FilesystemQuotaExceeded;
    case EEXIST: return ErrorKind::AlreadyExists;
    case EFBIG: return ErrorKind::FileTooLarge;
    case EHOSTUNREACH: return ErrorKind::HostUnreachable;
    case EINTR: return ErrorKind::Interrupted;
    case EINVAL: return ErrorKind::InvalidInput;
    case EISDIR: return ErrorKind::IsADirectory;
    case ELOOP: return ErrorKind::FilesystemLoop;
    case ENOENT: return ErrorKind::NotFound;
    case ENOMEM: return ErrorKind::OutOfMemory;
    case ENOSPC: return ErrorKind::StorageFull;
    case ENOSYS: return ErrorKind::Unsupported;
    case EMLINK: return ErrorKind::TooManyLinks;
    case ENAMETOOLONG: return ErrorKind::InvalidFilename;
    case ENETDOWN: return ErrorKind::NetworkDown;
    case ENETUNREACH: return ErrorKind::NetworkUnreachable;
    case ENOTCONN: return ErrorKind::NotConnected;
    case ENOTDIR: return ErrorKind::NotADirectory;
    case ENOTEMPTY: return ErrorKind::DirectoryNotEmpty;
    case EPIPE: return ErrorKind::BrokenPipe;
    case EROFS: return ErrorKind::ReadOnlyFilesystem;
    case ESPIPE: return ErrorKind::NotSeekable;
    case ESTALE: return ErrorKind::StaleNetworkFileHandle;
    case ETIMEDOUT: return ErrorKind::TimedOut;
    case ETXTBSY: return ErrorKind::ExecutableFileBusy;
    case EXDEV: return ErrorKind::CrossesDevices;
    case EINPROGRESS: return ErrorKind::InProgress;
    case EACCES:
    case EPERM: return ErrorKind::PermissionDenied;
    case EAGAIN: return ErrorKind::WouldBlock;  // EWOULDBLOCK is the same value on Linux
    default: return ErrorKind::Uncategorized;
  }
}

// On Linux, ENOENT (2) gives kind NotFound and, in the C locale, the message "No such file or
// directory (os error 2)".
Error os_error(int errno_value) {
  char buffer[256];
  // The GNU strerror_r returns its text (in buffer or static); thread-safe.
  const char* text = strerror_r(errno_value, buffer, sizeof buffer);
  // The text is copied into a std::string here because it may lie in the local buffer.
  return Error{kind_from_errno(errno_value),
               std::string(text) + " (os error " + std::to_string(errno_value) + ")", errno_value};
}

// Call it directly after the failed call, since a later library call may overwrite errno. In
// "return err(last_os_error())" errno is read before the destructors of local objects run.
Error last_os_error() { return os_error(errno); }

Error other_error(std::string message) { return Error{ErrorKind::Other, std::move(message), 0}; }

Error error_of_kind(ErrorKind kind, std::string message) {
  return Error{kind, std::move(message), 0};
}

// The path goes through paths::quoted, so a line break in a file name shows as \n and can't split
// the message.
Error with_path(Error error, std::string_view path) {
  error.message += " at path ";
  error.message += paths::quoted(path);
  return error;
}

const char* kind_name(ErrorKind kind) {
  switch (kind) {
// The macro turns the enumerator into its own text: NotFound yields "NotFound". Renaming an
// enumerator therefore changes the returned string, which is a literal that callers must not free.
#define QUORVALEX_KIND(name) \
  case ErrorKind::name: return #name;
    // The first four kinds don't come from kind_from_errno; code sets them itself, as
    // TempFile::write_all does with WriteZero.
    QUORVALEX_KIND(Other)
    QUORVALEX_KIND(InvalidData)
    QUORVALEX_KIND(UnexpectedEof)
    QUORVALEX_KIND(WriteZero)
    QUORVALEX_KIND(NotFound)
    QUORVALEX_KIND(PermissionDenied)
    QUORVALEX_KIND(AlreadyExists)
    QUORVALEX_KIND(InvalidInput)
    QUORVALEX_KIND(WouldBlock)
    QUORVALEX_KIND(Interrupted)
    QUORVALEX_KIND(NotADirectory)
    QUORVALEX_KIND(IsADirectory)
    QUORVALEX_KIND(DirectoryNotEmpty)
    QUORVALEX_KIND(ReadOnlyFilesystem)
    QUORVALEX_KIND(FilesystemLoop)
    QUORVALEX_KIND(StaleNetworkFileHandle)
    QUORVALEX_KIND(StorageFull)
    QUORVALEX_KIND(FilesystemQuotaExceeded)
    QUORVALEX_KIND(FileTooLarge)
    QUORVALEX_KIND(NotSeekable)
    QUORVALEX_KIND(ResourceBusy)
    QUORVALEX_KIND(ExecutableFileBusy)
    QUORVALEX_KIND(Deadlock)
    QUORVALEX_KIND(CrossesDevices)
    QUORVALEX_KIND(TooManyLinks)
    QUORVALEX_KIND(InvalidFilename)
    QUORVALEX_KIND(ArgumentListTooLong)
    QUORVALEX_KIND(OutOfMemory)
    QUORVALEX_KIND(Unsupported)
    QUORVALEX_KIND(BrokenPipe)
    QUORVALEX_KIND(TimedOut)
    QUORVALEX_KIND(InProgress)
    QUORVALEX_KIND(ConnectionRefused)
    QUORVALEX_KIND(ConnectionReset)
    QUORVALEX_KIND(ConnectionAborted)
    QUORVALEX_KIND(NotConnected)
    QUORVALEX_KIND(AddrInUse)
    QUORVALEX_KIND(AddrNotAvailable)
    QUORVALEX_KIND(NetworkDown)
    QUORVALEX_KIND(NetworkUnreachable)
    QUORVALEX_KIND(HostUnreachable)
    QUORVALEX_KIND(Uncategorized)
#undef QUORVALEX_KIND
  }
  // Reached for a value without a case above. The switch has no default, so compilers can warn
  // about a forgotten enumerator.
  return "Uncategorized";
}

}  // namespace quorvalex_core

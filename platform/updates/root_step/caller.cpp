/*
 * Resolves the user id that pkexec reports into a Caller with its groups, then opens files under
 * those ids. open_as_caller holds a CallerRights only around the open call, so the process is root
 * again before it inspects the descriptor. The caller of open_as_caller owns the descriptor it
 * returns.
 */
#include "updates/root_step/caller.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace quorvalex_platform::updates::root_step {

namespace {

using quorvalex_core::err;

std::string os_error(int error) { return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"; }

// Runs with the caller's effective user, group and groups until it ends. A
// step that cannot be undone ends the process: nothing may go on half-dropped.
class CallerRights {
 public:
  // Fills `rights` in place, so that the destructor of the object in the calling scope also undoes
  // a switch that failed half way.
  static quorvalex_core::Result<void, std::string> enter(const Caller& caller, CallerRights& rights) {
    const int count = ::getgroups(0, nullptr);
    if (count < 0) return err("Could not read this step's groups: " + os_error(errno));
    rights.saved_groups_.resize(static_cast<std::size_t>(count));
    if (::getgroups(count, rights.saved_groups_.data()) != count)
      return err("Could not read this step's groups: " + os_error(errno));
    rights.saved_gid_ = ::getegid();
    // The groups go first, then the group id, then the user id: once the effective user is no
    // longer root, the other two calls would lack the privilege.
    if (::setgroups(caller.groups.size(), caller.groups.data()) != 0)
      return err("Could not take the caller's groups: " + os_error(errno));
    // Set as soon as the groups have changed, so a failure on the next line is still rolled back.
    rights.active_ = true;
    if (::setegid(caller.gid) != 0 || ::seteuid(caller.uid) != 0) return err("Could not take the caller's rights: " + os_error(errno));
    return {};
  }
  CallerRights() = default;
  CallerRights(const CallerRights&) = delete;
  CallerRights& operator=(const CallerRights&) = delete;
  ~CallerRights() {
    if (!active_) return;
    // The reverse order of enter(): root's user id comes back first, because restoring the group
    // id and the groups needs it.
    if (::seteuid(0) != 0 || ::setegid(saved_gid_) != 0 || ::setgroups(saved_groups_.size(), saved_groups_.data()) != 0)
      std::abort();
  }

 private:
  bool active_ = false;
  gid_t saved_gid_ = 0;
  std::vector<gid_t> saved_groups_;
};

}  // namespace

quorvalex_core::Result<Caller, std::string> caller_from_pkexec_uid(const char* value) {
  const std::string_view text = value ? value : "";
  std::uint64_t number = 0;
  // from_chars stops at the first non-digit without an error, so the test of `end` below is what
  // refuses "1000x".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // uid_t's all-ones value means "no user" to the id calls.
  if (text.empty() || text.size() > 10 || error != std::errc() || end != text.data() + text.size() ||
      number >= std::numeric_limits<uid_t>::max())
    return err(std::string("This step runs only through pkexec, which names the calling user."));
  const auto uid = static_cast<uid_t>(number);

  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // ERANGE means the buffer was too small, so it doubles and the lookup repeats until the buffer
  // has reached 1 MiB.
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < 1'048'576)
    buffer.resize(buffer.size() * 2);
  if (!found) return err(std::string("The calling user has no account on this system."));

  Caller caller{uid, entry.pw_gid, {}};
  int count = 64;
  for (;;) {
    caller.groups.resize(static_cast<std::size_t>(count));
    int asked = count;
    // With too little room getgrouplist returns -1 and puts the needed count in `asked`: for 70
    // groups the first round offers 64, learns 70, and the second round fits.
    if (::getgrouplist(entry.pw_name, entry.pw_gid, caller.groups.data(), &asked) >= 0) {
      caller.groups.resize(static_cast<std::size_t>(asked));
      break;
    }
    // A count that has not grown would repeat the same round forever, so it ends the loop as a
    // failure.
    if (asked <= count || asked > 65536) return err(std::string("Could not read the calling user's groups."));
    count = asked;
  }
  return caller;
}

quorvalex_core::Result<int, std::string> open_as_caller(const Caller& caller, const std::string& path,
                                                        std::size_t limit, const std::string& what) {
  int fd = -1;
  int open_error = 0;
  {
    CallerRights rights;
    if (auto entered = CallerRights::enter(caller, rights); !entered) return err(std::move(entered).error());
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Saved before the scope ends, because the destructor's own calls may change errno.
    open_error = errno;
  }
  if (fd < 0) return err("Could not read the " + what + ": " + os_error(open_error));
  struct stat info {};
  // Checks the open descriptor and not the path, so the answer is about the very file that will be
  // read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return err("The " + what + " is not a regular file.");
  }
  // An early refusal by the size at this moment; the file may still grow, so read_bounded counts
  // again.
  if (static_cast<std::uint64_t>(info.st_size) > limit) {
    ::close(fd);
    return err("The " + what + " is larger than its limit.");
  }
  return fd;
}

}  // namespace quorvalex_platform::updates::root_step

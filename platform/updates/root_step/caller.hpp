#pragma once
// The user who asked pkexec for the root step, and opening that user's files
// with that user's rights only: a path the user could not open (a root-only
// file, a device node) fails as it would for the user, and what fails tells
// nothing about paths only root can see.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "quorvalex_core/result.hpp"

namespace quorvalex_platform::updates::root_step {

struct Caller {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

// From pkexec's PKEXEC_UID: decimal digits of a user that has an account.
quorvalex_core::Result<Caller, std::string> caller_from_pkexec_uid(const char* value);

// A regular file of at most `limit` bytes, opened as `caller` read-only,
// never through a final symbolic link and never waiting on a FIFO.
quorvalex_core::Result<int, std::string> open_as_caller(const Caller& caller, const std::string& path,
                                                        std::size_t limit, const std::string& what);

}  // namespace quorvalex_platform::updates::root_step

#pragma once
// Files to open that arrived from outside the page (the command line, a
// second launch), waiting for the page to take them one by one.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "quorvalex_platform/guarded.hpp"

namespace quorvalex_desktop::open_requests {

inline constexpr std::size_t kMaxQueued = 8;
inline constexpr std::size_t kMaxArguments = 8;

struct QueuedRequest {
  std::uint64_t id = 0;  // from 1, never reused within a process
  std::string path;      // joined onto the working folder, not resolved
};

struct Queue {
  std::deque<QueuedRequest> entries;  // oldest first, at most kMaxQueued
  std::uint64_t last_id = 0;

  // Appends `path` unless the queue is full or holds an equal path
  // (compared component by component). Returns whether it was taken.
  bool offer(const std::string& path);
};

struct Requests : quorvalex_platform::Guarded<Queue> {
  using Guarded::Guarded;
};

inline constexpr const char* kRequestsUnavailable = "Document requests are unavailable.";

// Whether `path` names a document the Writer opens: its extension, in any
// ASCII letter case, is md, txt, mdown or markdown.
bool supported(const std::string& path);

// The files a command line asks to open: the program name skipped, arguments
// beginning with "-" dropped, the first kMaxArguments of the rest joined onto
// `working_folder` and only supported ones kept. With an empty working folder
// (a second launch that could not tell its own) relative arguments are
// dropped: they must not be opened against another folder.
std::vector<std::string> requested_paths(const std::vector<std::string>& arguments,
                                         const std::string& working_folder);

}  // namespace quorvalex_desktop::open_requests

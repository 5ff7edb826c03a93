#pragma once
// Taking up the oldest open request: removed from the queue whatever happens
// next, and when accepted, opened as the Writer document.

#include <cstdint>

#include "commands/call.hpp"
#include "open_requests/queue.hpp"
#include "writer/session.hpp"

namespace quorvalex_desktop::open_requests {

inline constexpr const char* kRequestExpired = "This document request has expired.";
inline constexpr const char* kCouldNotOpen = "Could not open this document. Check its size, encoding and permissions.";
inline constexpr const char* kResolveFailed = "Could not open this document.";
inline constexpr const char* kSessionUnavailable = "Document session is unavailable.";

// Never holds both locks: the queue is released before the file is read.
JobAnswer resolve_open_blocking(Requests& requests, Session& session, std::uint64_t id, bool accept);

}  // namespace quorvalex_desktop::open_requests

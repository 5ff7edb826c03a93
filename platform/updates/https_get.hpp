#pragma once
// One GET of the updater over HTTPS with the program's TLS rules: no
// redirect is ever followed (a 3xx answer is refused), the answer stops past
// its size limit, and the whole transfer has a time limit.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "quorvalex_core/result.hpp"

namespace quorvalex_platform::updates {

struct GetLimits {
  long total_ms;
  std::size_t max_bytes;
};

struct GetHandlers {
  // Once, before the first byte, with the announced length when there is one.
  std::function<void(std::optional<std::uint64_t> total)> started;
  // Every chunk of the answer in order; false stops the transfer.
  std::function<bool(const char* data, std::size_t size)> chunk;
};

// Fails with a finished sentence; `ca_file` is the tests' own authority.
quorvalex_core::Result<void, std::string> https_get(const std::string& url, const GetLimits& limits,
                                                    const std::string& ca_file, const GetHandlers& handlers);

}  // namespace quorvalex_platform::updates

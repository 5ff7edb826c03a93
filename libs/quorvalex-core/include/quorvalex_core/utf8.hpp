#pragma once
// UTF-8 checks with the decoder's messages, and lossy conversion.
//
// A bad sequence is measured as its maximal subpart: the longest start of a
// well-formed sequence, at least one byte. E0 80 is 1 byte (80 cannot follow
// E0), F0 90 80 41 is 3 bytes, a lone FF is 1. Running out of bytes inside a
// sequence that could still be well-formed is "incomplete" instead.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "quorvalex_core/error.hpp"

namespace quorvalex_core::utf8 {

struct Utf8Error {
  std::size_t valid_up_to = 0;            // bytes of valid text before the fault
  std::optional<std::size_t> error_len;   // length of the bad sequence; none = incomplete

  // "invalid utf-8 sequence of N bytes from index I" or
  // "incomplete utf-8 byte sequence from index I"
  std::string message() const;
  friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

// The first fault of `bytes`, or none when all of it is valid UTF-8.
std::optional<Utf8Error> first_error(std::string_view bytes);

inline bool is_valid(std::string_view bytes) { return !first_error(bytes); }

// `bytes` unchanged when valid (no byte-order mark removed, nothing replaced);
// otherwise kind InvalidData with the decoder's message.
IoResult<std::string> decode_strict(std::string bytes);

// Valid text unchanged; each maximal invalid subsequence becomes one U+FFFD.
std::string to_lossy(std::string_view bytes);

// Calls on_valid(text) for each run of valid UTF-8 and on_invalid(bytes) for
// each maximal invalid subsequence, in order.
template <class OnValid, class OnInvalid>
void for_each_run(std::string_view bytes, OnValid&& on_valid, OnInvalid&& on_invalid) {
  while (!bytes.empty()) {
    auto fault = first_error(bytes);
    if (!fault) {
      on_valid(bytes);
      return;
    }
    if (fault->valid_up_to > 0) on_valid(bytes.substr(0, fault->valid_up_to));
    std::size_t bad = fault->error_len.value_or(bytes.size() - fault->valid_up_to);
    on_invalid(bytes.substr(fault->valid_up_to, bad));
    bytes.remove_prefix(fault->valid_up_to + bad);
  }
}

// The code point starting at `index` of valid UTF-8 text; advances `index`.
char32_t next_code_point(std::string_view valid_text, std::size_t& index);

}  // namespace quorvalex_core::utf8

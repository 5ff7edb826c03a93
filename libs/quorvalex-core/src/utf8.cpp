#include "quorvalex_core/utf8.hpp"

namespace quorvalex_core::utf8 {
namespace {

// Length of the sequence that a first byte announces; 0 for a byte that cannot
// start one (continuation bytes, C0, C1, F5-FF).
int sequence_width(unsigned char first) {
  if (first < 0x80) return 1;
  if (first >= 0xC2 && first <= 0xDF) return 2;
  if (first >= 0xE0 && first <= 0xEF) return 3;
  if (first >= 0xF0 && first <= 0xF4) return 4;
  return 0;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The allowed range of the second byte narrows for E0, ED, F0 and F4 (no
// overlong forms, no surrogates, nothing above U+10FFFF).
bool second_byte_fits(unsigned char first, unsigned char second) {
  switch (first) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return is_continuation(second);
  }
}

}  // namespace

std::string Utf8Error::message() const {
  if (error_len) {
    return "invalid utf-8 sequence of " + std::to_string(*error_len) + " bytes from index " +
           std::to_string(valid_up_to);
  }
  return "incomplete utf-8 byte sequence from index " + std::to_string(valid_up_to);
}

std::optional<Utf8Error> first_error(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t index = 0;
  while (index < size) {
    const unsigned char first = data[index];
    if (first < 0x80) {
      ++index;
      continue;
    }
    const int width = sequence_width(first);
    if (width == 0) return Utf8Error{index, 1};
    // Check byte by byte: a byte that cannot continue ends the bad sequence
    // there (its maximal subpart), and only running out of input is incomplete.
    for (int offset = 1; offset < width; ++offset) {
      if (index + offset >= size) return Utf8Error{index, std::nullopt};
      const unsigned char next = data[index + offset];
      const bool fits = offset == 1 ? second_byte_fits(first, next) : is_continuation(next);
      if (!fits) return Utf8Error{index, static_cast<std::size_t>(offset)};
    }
    index += static_cast<std::size_t>(width);
  }
  return std::nullopt;
}

IoResult<std::string> decode_strict(std::string bytes) {
  if (auto fault = first_error(bytes)) {
    return err(Error{ErrorKind::InvalidData, fault->message(), 0});
  }
  return bytes;
}

std::string to_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for_each_run(
      bytes, [&](std::string_view valid) { out.append(valid); },
      [&](std::string_view) { out.append("\xEF\xBF\xBD"); });
  return out;
}

char32_t next_code_point(std::string_view valid_text, std::size_t& index) {
  const auto byte = [&](std::size_t at) {
    return static_cast<char32_t>(static_cast<unsigned char>(valid_text[at]));
  };
  const char32_t first = byte(index);
  const int width = sequence_width(static_cast<unsigned char>(first));
  char32_t value;
  switch (width) {
    case 2: value = first & 0x1F; break;
    case 3: value = first & 0x0F; break;
    case 4: value = first & 0x07; break;
    default: ++index; return first;
  }
  for (int offset = 1; offset < width; ++offset) value = (value << 6) | (byte(index + offset) & 0x3F);
  index += static_cast<std::size_t>(width);
  return value;
}

}  // namespace quorvalex_core::utf8

#pragma once
// The arguments of one page call: a JSON object parsed once, with byte
// arrays taken straight into std::vector<uint8_t> (a 16 MiB payload never
// becomes a JSON tree).
//
// Extraction names the key and the command in its error sentence:
//   auto text = args.string("text");
//   if (!text) return reply.fail(text.error());
// Keys a command does not ask for are ignored.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvalex_core/result.hpp"

namespace quorvalex_platform {

using Bytes = std::vector<std::uint8_t>;

template <class T>
using ArgResult = quorvalex_core::Result<T, std::string>;

class Args {
 public:
  // Parses `json_text`, which must hold one JSON object. The error is the
  // sentence to answer with.
  static ArgResult<Args> parse(std::string_view command, std::string_view json_text);
  // Arguments given directly (tests, immediate calls made natively).
  static Args of(std::string_view command, nlohmann::json object);

  const std::string& command() const { return command_; }

  ArgResult<std::string> string(std::string_view key) const;
  ArgResult<bool> boolean(std::string_view key) const;
  ArgResult<std::uint64_t> unsigned_integer(std::string_view key) const;
  // An array of integers 0 to 255. Moves the bytes out: ask once per key.
  ArgResult<Bytes> bytes(std::string_view key);
  ArgResult<std::vector<std::string>> strings(std::string_view key) const;
  ArgResult<nlohmann::json> object(std::string_view key) const;
  // A string, or none when the key is absent or null.
  ArgResult<std::optional<std::string>> optional_string(std::string_view key) const;

  // The sentence for a missing key or a value of the wrong JSON type.
  std::string missing(std::string_view key) const;
  std::string wrong_type(std::string_view key, std::string_view expected) const;

 private:
  friend class ArgsBuilder;
  const nlohmann::json* find(std::string_view key) const;

  std::string command_;
  nlohmann::json values_ = nlohmann::json::object();  // everything but byte arrays
  std::map<std::string, Bytes, std::less<>> byte_arrays_;
};

// Writes `bytes` as a JSON array of numbers, the reply form of byte payloads.
std::string bytes_to_json(const Bytes& bytes);
void append_bytes_json(std::string& out, const Bytes& bytes);

}  // namespace quorvalex_platform

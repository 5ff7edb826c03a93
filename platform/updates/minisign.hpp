#pragma once
// minisign signatures, checked with libsodium.
//
// The release key is configured as Base64 of the two-line public-key text:
//   untrusted comment: minisign public key <the key id in hex, up to 16 digits>
//   <Base64 of "Ed" + 8-byte key id + 32-byte Ed25519 key>
// A signature file has four lines: an untrusted comment, Base64 of the
// algorithm ("Ed": over the file; "ED": over its BLAKE2b-512 hash), the key
// id and the signature, "trusted comment: " and its text, and Base64 of the
// global signature over the signature and that text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvalex_core/result.hpp"

namespace quorvalex_platform::updates::minisign {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED"
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Reads the configured key: at most 152 Base64 characters of the two-line text.
quorvalex_core::Result<PublicKey, std::string> read_configured_key(std::string_view base64);
// Reads the two-line public-key text itself.
quorvalex_core::Result<PublicKey, std::string> read_public_key(std::string_view text);
quorvalex_core::Result<Signature, std::string> read_signature(std::string_view text);

// Streams the signed bytes into a verification.
class Verification {
 public:
  Verification(const PublicKey& key, const Signature& signature);
  ~Verification();
  Verification(const Verification&) = delete;
  Verification& operator=(const Verification&) = delete;

  void update(const void* data, std::size_t size);
  // The key id, then the signature of the bytes, then the trusted comment.
  quorvalex_core::Result<void, std::string> finish();

 private:
  const PublicKey& key_;
  const Signature& signature_;
  struct State;
  State* state_;
};

}  // namespace quorvalex_platform::updates::minisign

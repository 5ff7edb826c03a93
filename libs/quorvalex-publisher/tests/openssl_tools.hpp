#pragma once
// The openssl command-line tool as an independent judge of what the engine
// signs: the tests never check a signature with the engine's own code.

#include <string>
#include <string_view>

namespace quorvalex_publisher::testing {

// Lowercase hex of bytes.
std::string hex(std::string_view bytes);

// HMAC-SHA256 of `data` keyed with the bytes that `hex_key` stands for.
std::string openssl_hmac_hex(const std::string& hex_key, std::string_view data);
std::string openssl_hmac_base64url(const std::string& hex_key, std::string_view data);
std::string openssl_sha256_hex(std::string_view data);

// Decodes Base64url without padding.
std::string openssl_base64url_decode(std::string_view text);

}  // namespace quorvalex_publisher::testing

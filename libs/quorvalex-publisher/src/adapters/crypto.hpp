#pragma once
// The few digests the adapters sign with (OpenSSL libcrypto).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvalex_publisher::crypto {

std::array<std::uint8_t, 32> hmac_sha256(std::string_view key, std::string_view data);
std::array<std::uint8_t, 32> sha256(std::string_view data);

std::string lower_hex(const std::array<std::uint8_t, 32>& bytes);
// Base64url without padding (RFC 4648, section 5).
std::string base64url(std::string_view bytes);

}  // namespace quorvalex_publisher::crypto

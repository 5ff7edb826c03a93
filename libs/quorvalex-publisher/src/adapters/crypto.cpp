/*
 * Computes HMAC-SHA256 and SHA-256 through OpenSSL and turns bytes into hex or base64url text. The
 * digest functions return 32 raw bytes, which a caller passes to an encoder when it needs text. No
 * state is kept between calls, and a digest that fails throws instead of returning a partly filled
 * array.
 */
#include "adapters/crypto.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace quorvalex_publisher::crypto {

std::array<std::uint8_t, 32> hmac_sha256(std::string_view key, std::string_view data) {
  std::array<std::uint8_t, 32> out{};
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), &size) ||
      size != out.size())
    throw std::runtime_error("HMAC-SHA256 failed");
  return out;
}

std::array<std::uint8_t, 32> sha256(std::string_view data) {
  std::array<std::uint8_t, 32> out{};
  unsigned int size = 0;
  if (!EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_sha256(), nullptr) ||
      size != out.size())
    throw std::runtime_error("SHA-256 failed");
  return out;
}

std::string lower_hex(const std::array<std::uint8_t, 32>& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // The high half comes first, so 0xA7 becomes "a7".
    out += digits[byte >> 4];
    out += digits[byte & 0x0f];
  }
  return out;
}

std::string base64url(std::string_view bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // Room for the padded length: 32 bytes reserve 44 characters, of which 43 are written.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Adding 2 to i, not subtracting 2 from the size, keeps inputs shorter than two bytes from
  // wrapping the unsigned size.
  for (; i + 2 < bytes.size(); i += 3) {
    // The cast to an unsigned byte stops a negative char from spreading its sign bits over the
    // neighbouring groups.
    const std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16 |
                            static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
    out += alphabet[n >> 6 & 63];
    out += alphabet[n & 63];
  }
  // One left-over byte gives two characters and two give three, with the unused low bits zero: the
  // single byte 0xFF becomes "_w".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
    if (rest == 2) out += alphabet[n >> 6 & 63];
  }
  return out;
}

}  // namespace quorvalex_publisher::crypto

/*
 * Parses minisign public keys and signatures and checks a package against them with libsodium. A
 * caller reads the key and the signature first, builds a Verification from both, feeds it the
 * package in order through update, and calls finish once for the verdict. finish compares the key
 * ids, then checks the signature over the package or its hash, then the global signature over the
 * trusted comment. Parsing failures return one fixed sentence for the key or the signature,
 * without naming the bad field.
 */
#include "updates/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace quorvalex_platform::updates::minisign {

namespace {

using quorvalex_core::err;

constexpr std::string_view kBadKey = "The release key is not a valid minisign public key.";
constexpr std::string_view kBadSignature = "The update signature is not in minisign's format.";
constexpr std::string_view kOtherKey = "The update was signed with another key than the release key.";
constexpr std::string_view kWrongBytes = "The update signature does not match the downloaded package.";
constexpr std::string_view kAltered = "The trusted comment of the update signature was altered.";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";

bool sodium_ready() {
  // A static local runs sodium_init once, even with several threads. It returns 1 when the library
  // is already initialised, hence the test for >= 0.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  // Four characters hold three bytes and the spare 3 cover a remainder: 56 characters get 45 bytes
  // of room for 42.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium stops at a foreign character and still succeeds, so the
  // comparison with the end of text is what rejects trailing characters.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

// The lines of a text, each without its line end (LF or CR LF); a final line
// end adds no empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into text, which must outlive them. A blank line counts as a line, so an extra
  // one fails the callers' exact line counts.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string key_id_hex(const std::array<std::uint8_t, 8>& id) {
  // minisign prints the id as a little-endian number.
  std::string hex;
  char digits[3];
  // Bytes 1E 0F followed by six zero bytes become "0000000000000F1E".
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    std::snprintf(digits, sizeof digits, "%02X", *it);
    hex += digits;
  }
  return hex;
}

// minisign prints the key id without leading zeros, so "0F1E" and "F1E" name the same key.
bool names_key_id(std::string_view named, const std::string& hex) {
  if (named.empty() || named.size() > hex.size() ||
      !std::all_of(named.begin(), named.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return false;
  // An id of zeros reduces to an empty view, so "0" still matches sixteen zeros.
  const auto significant = [](std::string_view digits) {
    const auto first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
  };
  const auto a = significant(named), b = significant(hex);
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

quorvalex_core::Result<PublicKey, std::string> read_configured_key(std::string_view base64) {
  // 152 characters when the comment's key id has all 16 digits; fewer when minisign left out leading zeros.
  if (base64.empty() || base64.size() > 152) return err(std::string(kBadKey));
  // The configured key is a whole key file encoded once more: this removes the outer base64, and
  // read_public_key decodes the inner one on the second line.
  const auto text = from_base64(base64);
  if (!text) return err(std::string(kBadKey));
  return read_public_key(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

quorvalex_core::Result<PublicKey, std::string> read_public_key(std::string_view text) {
  if (!sodium_ready()) return err(std::string(kBadKey));
  const auto lines = lines_of(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) return err(std::string(kBadKey));
  const auto bytes = from_base64(lines[1]);
  // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return err(std::string(kBadKey));
  PublicKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  // The comment names the key id; a key whose comment names another one is damaged.
  const std::string_view comment = lines[0];
  const auto space = comment.rfind(' ');
  if (space == std::string_view::npos || !names_key_id(comment.substr(space + 1), key_id_hex(key.key_id)))
    return err(std::string(kBadKey));
  return key;
}

quorvalex_core::Result<Signature, std::string> read_signature(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix))
    return err(std::string(kBadSignature));
  const auto body = from_base64(lines[1]);
  const auto global = from_base64(lines[3]);
  // The body holds 2 algorithm bytes, 8 of key id and 64 of signature; the global signature is a
  // bare 64.
  if (!body || body->size() != 74 || !global || global->size() != 64 || (*body)[0] != 'E')
    return err(std::string(kBadSignature));
  Signature signature;
  if ((*body)[1] == 'D')
    signature.prehashed = true;
  else if ((*body)[1] != 'd')
    return err(std::string(kBadSignature));
  std::copy_n(body->begin() + 2, 8, signature.key_id.begin());
  std::copy_n(body->begin() + 10, 64, signature.signature.begin());
  // Kept without its prefix because the global signature covers only the text after it. The
  // comment is unproven until finish succeeds.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  std::copy(global->begin(), global->end(), signature.global_signature.begin());
  return signature;
}

// A legacy signature covers the bytes themselves, so they are kept; a
// prehashed one only needs their running hash.
struct Verification::State {
  crypto_generichash_state hash;
  std::vector<std::uint8_t> bytes;
};

Verification::Verification(const PublicKey& key, const Signature& signature)
    : key_(key), signature_(signature), state_(new State) {
  sodium_ready();
  // The output length set here must match the digest size finish asks for. A legacy signature
  // leaves this hash unused.
  crypto_generichash_init(&state_->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

Verification::~Verification() { delete state_; }

void Verification::update(const void* data, std::size_t size) {
  if (signature_.prehashed) {
    crypto_generichash_update(&state_->hash, static_cast<const unsigned char*>(data), size);
  } else {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    state_->bytes.insert(state_->bytes.end(), bytes, bytes + size);
  }
}

quorvalex_core::Result<void, std::string> Verification::finish() {
  // Compared before any signature check so that a package signed with another key gets its own
  // message instead of the one for wrong bytes.
  if (signature_.key_id != key_.key_id) return err(std::string(kOtherKey));
  const unsigned char* message = state_->bytes.data();
  std::size_t length = state_->bytes.size();
  // Declared outside the branch because message points into it when the signature is prehashed.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  if (signature_.prehashed) {
    crypto_generichash_final(&state_->hash, digest.data(), digest.size());
    message = digest.data();
    length = digest.size();
  }
  if (crypto_sign_verify_detached(signature_.signature.data(), message, length, key_.key.data()) != 0)
    return err(std::string(kWrongBytes));
  // The global signature covers the 64 signature bytes followed by the trusted comment, so a
  // 20-character comment gives 84 bytes. This ties the comment to this one signature.
  std::vector<unsigned char> global(signature_.signature.begin(), signature_.signature.end());
  global.insert(global.end(), signature_.trusted_comment.begin(), signature_.trusted_comment.end());
  if (crypto_sign_verify_detached(signature_.global_signature.data(), global.data(), global.size(),
                                  key_.key.data()) != 0)
    return err(std::string(kAltered));
  return {};
}

}  // namespace quorvalex_platform::updates::minisign

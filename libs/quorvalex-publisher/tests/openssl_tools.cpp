/*
 * Hands data to the openssl command-line tool and returns what it prints, so that tests can
 * compare signatures and digests with an outside result. The openssl functions each build a shell
 * pipeline and pass it to `run_on`, which supplies the data as a file and captures the output;
 * `hex` works alone, without a subprocess.
 */
#include "openssl_tools.hpp"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "network_peers.hpp"

namespace quorvalex_publisher::testing {
namespace {

// Runs `command` with `input` as the file "in" of a scratch folder; answers
// its standard output without the trailing newline.
std::string run_on(const std::string& command, std::string_view input) {
  TempDir dir;
  const std::string file = (dir.path() / "in").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the shell reads it.
  std::ofstream(file, std::ios::binary) << input;
  FILE* pipe = popen(("cd '" + dir.path().string() + "' && " + command).c_str(), "r");
  if (!pipe) throw std::runtime_error("popen");
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    // The loop variable is unsigned so that bytes from 0x80 up don't become negative indexes; 0xAB
    // gives "ab".
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string openssl_hmac_hex(const std::string& hex_key, std::string_view data) {
  return run_on("openssl dgst -sha256 -mac HMAC -macopt hexkey:" + hex_key + " -r in | cut -c1-64",
                data);
}

std::string openssl_hmac_base64url(const std::string& hex_key, std::string_view data) {
  return run_on("openssl dgst -sha256 -mac HMAC -macopt hexkey:" + hex_key +
                    " -binary in | openssl base64 -A | tr '+/' '-_' | tr -d '='",
                data);
}

std::string openssl_sha256_hex(std::string_view data) {
  return run_on("openssl dgst -sha256 -r in | cut -c1-64", data);
}

std::string openssl_base64url_decode(std::string_view text) {
  // Restores the padding that Base64url leaves out: two characters gain "==", three gain "=", and
  // a multiple of four stays as it is.
  std::string padded(text);
  while (padded.size() % 4) padded += '=';
  return run_on("tr -- '-_' '+/' < in | openssl base64 -d -A", padded);
}

}  // namespace quorvalex_publisher::testing

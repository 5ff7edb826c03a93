/*
 * Judges a release package in two separate steps: verify_descriptor checks the bytes of an open
 * file against a minisign signature, and check_signed_release compares the words of the
 * signature's trusted comment with the announced version, the running version and the install
 * kind. The second step takes no key and believes the comment as given, so the signature has to be
 * verified before its answer counts. Either step returns an empty result or a sentence that says
 * what failed.
 */
#include "updates/signed_release.hpp"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <sstream>

namespace quorvalex_platform::updates {

namespace {

using quorvalex_core::err;

// The value of the trusted comment's first "NAME:value" word.
std::optional<std::string> signed_word(const std::string& trusted_comment, std::string_view name) {
  std::istringstream words(trusted_comment);
  for (std::string word; words >> word;) {
    // The colon must directly follow the name: for "file", the word "file:a.deb" gives "a.deb",
    // while "files:a.deb" is passed over.
    if (word.size() > name.size() && word.starts_with(name) && word[name.size()] == ':')
      return word.substr(name.size() + 1);
  }
  return std::nullopt;
}

std::string file_suffix(InstallKind kind) {
  switch (kind) {
    case InstallKind::appimage:
      return ".AppImage";
    case InstallKind::deb:
      return ".deb";
    case InstallKind::source:
    case InstallKind::system:
      break;
  }
  return "";
}

}  // namespace

quorvalex_core::Result<void, std::string> verify_descriptor(const minisign::PublicKey& key,
                                                            const minisign::Signature& signature, int fd) {
  minisign::Verification verification(key, signature);
  char buffer[65536];
  for (off_t offset = 0;;) {
    // pread takes its own offset, so the descriptor's file position, left at the end by a writer,
    // neither matters nor moves.
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return err(std::string("Could not read the downloaded update."));
    if (got == 0) break;
    verification.update(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  return verification.finish();
}

quorvalex_core::Result<void, std::string> check_signed_release(const minisign::Signature& signature,
                                                               const ReleaseVersion& announced,
                                                               const ReleaseVersion& running, InstallKind kind) {
  // The feed itself is not signed: the signed version keeps an older signed
  // package from passing for the announced one, and the signed file name
  // keeps a Debian package from being installed as the AppImage.
  const auto version_word = signed_word(signature.trusted_comment, "version");
  const auto version = version_word ? parse_release_version(*version_word) : std::nullopt;
  if (!version) return err(std::string("The update's signature names no release version."));
  if (*version != announced)
    return err("The downloaded package is version " + version->text() + ", not the announced " + announced.text() +
               ".");
  if (*version <= running)
    return err("The downloaded package is version " + version->text() + ", which is not newer than this one.");
  const std::string suffix = file_suffix(kind);
  const auto file = signed_word(signature.trusted_comment, "file");
  // The empty suffix needs its own test because every name ends with "". A bare ".deb" is refused
  // too, since the name must be longer than its suffix.
  if (suffix.empty() || !file || file->size() <= suffix.size() || !file->ends_with(suffix))
    return err("The update's signature names no " + (suffix.empty() ? std::string("package") : suffix) +
               " file for this installation.");
  return {};
}

}  // namespace quorvalex_platform::updates

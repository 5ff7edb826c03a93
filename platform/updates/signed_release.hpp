#pragma once
// What a release's signature must say before its package is installed, the
// same on the user side after the download and on the root side before the
// installation: the package's bytes verify against the release key, and the
// trusted comment names the announced version (newer than the one running)
// and a file of the install kind.

#include <cstddef>
#include <string>

#include "quorvalex_core/result.hpp"
#include "updates/install_target.hpp"
#include "updates/minisign.hpp"
#include "updates/release_version.hpp"

namespace quorvalex_platform::updates {

inline constexpr std::size_t kMaxPackageBytes = 512ull * 1'048'576;
inline constexpr std::size_t kMaxSignatureBytes = 4096;

// The bytes of `fd`, read from its start, against the signature.
quorvalex_core::Result<void, std::string> verify_descriptor(const minisign::PublicKey& key,
                                                            const minisign::Signature& signature, int fd);

// The trusted comment's "version:x.y.z" and "file:NAME" words; NAME ends in
// ".AppImage" or ".deb" as `kind` asks.
quorvalex_core::Result<void, std::string> check_signed_release(const minisign::Signature& signature,
                                                               const ReleaseVersion& announced,
                                                               const ReleaseVersion& running, InstallKind kind);

}  // namespace quorvalex_platform::updates

#pragma once
// The rules every HTTPS request of the program follows, whoever sends it:
// https only, TLS peer and host verified (a proxy's too), no redirect
// followed, no signals, no decompression.

#include <curl/curl.h>

#include <string>

namespace quorvalex_core::https {

// `ca_file` (tests only, never from the environment or a request) is trusted
// in place of the system roots. False when an option could not be set.
bool apply_secure_defaults(CURL* curl, const std::string& ca_file);

}  // namespace quorvalex_core::https

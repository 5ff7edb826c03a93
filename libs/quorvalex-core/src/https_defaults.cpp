/*
 * Restricts a curl handle to HTTPS without redirects and turns on certificate and host name checks
 * for both server and proxy.
 */
#include "quorvalex_core/https_defaults.hpp"

namespace quorvalex_core::https {

bool apply_secure_defaults(CURL* curl, const std::string& ca_file) {
  // The chain stops at the first option that curl refuses, so after false the handle is only
  // partly configured and must not be used for a transfer.
  bool ok = curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 2L) == CURLE_OK;
  if (ok && !ca_file.empty()) {
    ok = curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str()) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_PROXY_CAINFO, ca_file.c_str()) == CURLE_OK;
  }
  return ok;
}

}  // namespace quorvalex_core::https

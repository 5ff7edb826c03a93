/*
 * Downloads one HTTPS answer with a blocking curl transfer and passes the body to the caller's
 * handlers chunk by chunk instead of holding it whole. The Transfer on the stack of https_get is
 * the state shared with on_data, which curl calls with body data. That callback judges status and
 * announced length on its first call, then counts bytes, and sets a flag before it aborts. Once
 * curl returns, https_get turns the flags, and after them curl's own result, into one sentence.
 */
#include "updates/https_get.hpp"

#include <curl/curl.h>

#include <memory>

#include "quorvalex_core/https_defaults.hpp"

namespace quorvalex_platform::updates {

namespace {

using quorvalex_core::err;

constexpr long kConnectMs = 10'000;

struct Transfer {
  CURL* curl;
  const GetLimits& limits;
  const GetHandlers& handlers;
  bool begun = false;
  bool too_large = false;
  bool refused_status = false;
  bool stopped = false;
  std::size_t received = 0;
};

// Returning less than bytes makes curl abort with a write error, so each refusal sets a flag first
// to keep the real reason.
std::size_t on_data(char* data, std::size_t size, std::size_t count, void* target) {
  auto& transfer = *static_cast<Transfer*>(target);
  const std::size_t bytes = size * count;
  if (!transfer.begun) {
    transfer.begun = true;
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
      transfer.refused_status = true;
      return 0;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0 && static_cast<std::uint64_t>(length) > transfer.limits.max_bytes) {
      transfer.too_large = true;
      return 0;
    }
    if (transfer.handlers.started)
      transfer.handlers.started(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
  }
  // Checked before the chunk is handed on, so the handler never gets more than max_bytes in total.
  // With a limit of 1000, chunks of 600 and 500 stop at the second, after 600 bytes.
  if (transfer.received + bytes > transfer.limits.max_bytes) {
    transfer.too_large = true;
    return 0;
  }
  transfer.received += bytes;
  if (!transfer.handlers.chunk(data, bytes)) {
    transfer.stopped = true;
    return 0;
  }
  return bytes;
}

std::string status_sentence(long status) {
  if (status >= 300 && status < 400) return "The update server answered with a redirect, which updates never follow.";
  return "The update server answered with HTTP status " + std::to_string(status) + ".";
}

}  // namespace

quorvalex_core::Result<void, std::string> https_get(const std::string& url, const GetLimits& limits,
                                                    const std::string& ca_file, const GetHandlers& handlers) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl || !quorvalex_core::https::apply_secure_defaults(curl.get(), ca_file))
    return err(std::string("Could not prepare the connection to the update server."));
  Transfer transfer{curl.get(), limits, handlers};
  // A header name with no value removes curl's default Accept header. curl does not copy the list,
  // so header_list must keep it alive through the transfer.
  curl_slist* headers = curl_slist_append(nullptr, "Accept:");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, &curl_slist_free_all);
  if (curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str()) != CURLE_OK ||
      curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L) != CURLE_OK ||
      curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers) != CURLE_OK ||
      curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, kConnectMs) != CURLE_OK ||
      curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, limits.total_ms) != CURLE_OK ||
      curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_data) != CURLE_OK ||
      curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer) != CURLE_OK)
    return err(std::string("Could not prepare the connection to the update server."));

  const CURLcode done = curl_easy_perform(curl.get());
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // The flags come first because an abort from on_data also leaves done as an error, which would
  // otherwise read as an unreachable server.
  if (transfer.too_large) return err(std::string("The update server sent more than an update may hold."));
  if (transfer.stopped) return err(std::string("The update could not be stored on this device."));
  // The second half catches an answer without a body, such as a 204, whose status on_data never
  // judged.
  if (transfer.refused_status || (done == CURLE_OK && status != 200)) return err(status_sentence(status));
  if (done == CURLE_OPERATION_TIMEDOUT) return err(std::string("The update server did not answer in time."));
  if (done != CURLE_OK) return err(std::string("Could not reach the update server."));
  // An empty answer never reached the data handler.
  if (!transfer.begun && handlers.started) handlers.started(0);
  return {};
}

}  // namespace quorvalex_platform::updates

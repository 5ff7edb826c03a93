/*
 * Connects the page to the Publisher library. A request is unpacked and its data folder found
 * before the job starts; the job opens the store, runs the operation and returns the encoded
 * reply. Opening a platform's editor needs neither store nor job and is answered at once.
 */
#include "publisher/publisher_commands.hpp"

#include <cstdlib>

#include "app/data_folders.hpp"
#include "quorvalex_core/paths.hpp"
#include "quorvalex_publisher/dispatch.hpp"
#include "quorvalex_publisher/editor_pages.hpp"

namespace quorvalex_desktop::publisher {

namespace {

constexpr const char* kDataFolderVariable = "QUORVALEX_PUBLISHER_DATA_DIR";

// Resolved anew for every request; an empty value is used as it is.
std::optional<std::string> data_folder() {
  // The variable takes precedence over the application's folder, and the value is used without the
  // "publisher-v1" subfolder.
  if (const char* chosen = std::getenv(kDataFolderVariable)) return std::string(chosen);
  const std::string application = application_data_folder();
  if (application.empty()) return std::nullopt;
  return quorvalex_core::paths::join(application, "publisher-v1");
}

}  // namespace

// Each step needs the result of the one before, and the first failure ends the job with that
// step's own message. The store is created for this one request and gone when it returns.
JobAnswer publisher_request_blocking(const std::string& folder, const nlohmann::json& request,
                                     const quorvalex_publisher::network::ClientHooks& hooks) {
  using quorvalex_core::err;
  auto store = quorvalex_publisher::Store::create(folder);
  if (!store) return err(store.error().message);
  auto reply = quorvalex_publisher::dispatch(*store, request, hooks);
  if (!reply) return err(reply.error().message);
  auto text = quorvalex_publisher::encode_reply(*reply);
  if (!text) return err(text.error().message);
  return std::move(text).value();
}

void publisher_request(Call& call) {
  // Read from the text itself: a key given twice must not silently win.
  nlohmann::json whole = quorvalex_publisher::read_request(call.args_text);
  nlohmann::json request;
  if (whole.is_object()) {
    const auto found = whole.find("request");
    // An object without the key is a malformed call and is refused here, unlike text that is no
    // object, which goes on to dispatch.
    if (found == whole.end()) return call.reply->fail(call.args.missing("request"));
    request = std::move(*found);
  } else {
    request = std::move(whole);  // unreadable: answered as no operation
  }
  const auto folder = data_folder();
  if (!folder) return call.reply->fail("Publisher profile is unavailable.");
  // Default hooks apply unless TestHooks is managed. They are copied out here, so the job does not
  // refer to that state.
  quorvalex_publisher::network::ClientHooks hooks;
  if (call.services->states.has<TestHooks>()) hooks = call.state<TestHooks>().client;
  run_job(call, "Publisher worker stopped. Check the platform before retrying.",
          [folder = *folder, request = std::move(request), hooks = std::move(hooks)] {
            return publisher_request_blocking(folder, request, hooks);
          });
}

void publisher_open_editor(Call& call) {
  auto platform = call.args.string("platform");
  if (!platform) return call.reply->fail(platform.error());
  auto endpoint = call.args.optional_string("endpoint");
  if (!endpoint) return call.reply->fail(endpoint.error());

  // An absent endpoint is passed on as an empty string. What is opened is the address this
  // function returns, not the page's text.
  auto address = quorvalex_publisher::open_editor_address(*platform, endpoint->value_or(""));
  if (!address) return call.reply->fail(address.error().message);
  if (!call.services->opener->open(*address)) return call.reply->fail("Could not open the platform editor.");
  call.reply->succeed(json_null());
}

}  // namespace quorvalex_desktop::publisher

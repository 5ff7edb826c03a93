#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace quorvalex_platform {

// The user script installed into our page's main frame at document start:
// window.quorvalexHost = { invoke(name, args), listen(event, handler), fontFamilies }.
// `token` ties the page's calls to this script: frames that did not get it
// cannot call the program. `fontFamilies` are the installed font families.
std::string bridge_script(const std::string& token, const std::vector<std::string>& font_families);

// The message the script sends: token, JSON name and JSON arguments, one per
// line (JSON text never holds a raw line end).
struct BridgeMessage {
  std::string token;
  std::string name;
  std::string args_json;
};
bool parse_bridge_message(std::string_view text, BridgeMessage& out);

// Reply texts: "v" + JSON value, or "e" + sentence.
std::string bridge_value(const std::string& json);
std::string bridge_error(const std::string& sentence);

// Script that delivers `event` and its JSON payload to the page's listeners.
std::string event_script(const std::string& event, const std::string& payload_json = "null");

}  // namespace quorvalex_platform

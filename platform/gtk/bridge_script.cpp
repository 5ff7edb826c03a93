/*
 * Builds the script that gives the page its calling interface, and reads and writes the texts that
 * cross between page and program. A call leaves the page as three newline-separated fields, which
 * parse_bridge_message splits again. The answer comes back with a one-letter prefix that tells the
 * script to resolve or reject the promise. Events go the other way, as a line of script that runs
 * the dispatcher the first script installed.
 */
#include "gtk/bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace quorvalex_platform {

namespace {

// The script does nothing without its message channel or when it is already installed, and its two
// window properties cannot be replaced. A byte takes at most four characters ("255,"), hence the
// buffer of four per byte plus two brackets: [5,200] needs 7 of its 10. Each listen call wraps the
// handler anew, so one function registered twice runs twice and is removed separately. Dispatch
// walks a copy of the set, so handlers may unsubscribe meanwhile, and rethrows their errors from a
// timer so that the remaining handlers still run.
constexpr const char* kScript = R"JS((() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.quorvalex;
  if (!channel || "quorvalexHost" in window) return;
  const token = @TOKEN@;
  const fontFamilies = Object.freeze(@FONT_FAMILIES@);
  const post = channel.postMessage.bind(channel);
  const listeners = new Map();
  const reasonText = (reason) =>
    typeof reason === "string" ? reason : reason && reason.message ? String(reason.message) : String(reason);

  // A Uint8Array argument travels as the JSON array of its numbers, written digit by digit
  // into one buffer: a 16 MiB export never becomes an array of 16 million numbers first.
  function byteArrayText(bytes) {
    const out = new Uint8Array(bytes.length * 4 + 2);
    let at = 0;
    out[at++] = 91;
    for (let i = 0; i < bytes.length; i++) {
      if (i > 0) out[at++] = 44;
      const value = bytes[i];
      if (value >= 100) out[at++] = 48 + ((value / 100) | 0);
      if (value >= 10) out[at++] = 48 + (((value / 10) | 0) % 10);
      out[at++] = 48 + (value % 10);
    }
    out[at++] = 93;
    return new TextDecoder().decode(out.subarray(0, at));
  }

  function argumentsText(args) {
    if (args === undefined) return "{}";
    if (args === null || typeof args !== "object" || !Object.values(args).some((v) => v instanceof Uint8Array)) {
      return JSON.stringify(args);
    }
    const members = [];
    for (const [key, value] of Object.entries(args)) {
      const text = value instanceof Uint8Array ? byteArrayText(value) : JSON.stringify(value);
      if (text !== undefined) members.push(JSON.stringify(key) + ":" + text);
    }
    return "{" + members.join(",") + "}";
  }

  function invoke(name, args) {
    let message;
    try {
      if (typeof name !== "string") throw new TypeError("A command name must be a string.");
      message = token + "\n" + JSON.stringify(name) + "\n" + argumentsText(args);
    } catch (error) {
      return Promise.reject(reasonText(error));
    }
    return post(message).then(
      (answer) => {
        if (typeof answer !== "string") throw "The program gave no answer.";
        if (answer[0] === "v") return JSON.parse(answer.slice(1));
        throw answer.slice(1);
      },
      (error) => {
        throw reasonText(error);
      },
    );
  }

  function listen(event, handler) {
    if (typeof event !== "string" || typeof handler !== "function") {
      return Promise.reject("listen needs an event name and a function.");
    }
    let subscribed = listeners.get(event);
    if (!subscribed) listeners.set(event, (subscribed = new Set()));
    const entry = (payload) => handler(payload);
    subscribed.add(entry);
    return Promise.resolve(() => {
      subscribed.delete(entry);
    });
  }

  function dispatch(event, payload) {
    const subscribed = listeners.get(event);
    if (!subscribed) return;
    for (const entry of [...subscribed]) {
      try {
        entry(payload);
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    }
  }

  const fixed = { enumerable: false, configurable: false, writable: false };
  Object.defineProperty(window, "quorvalexHost", { ...fixed, value: Object.freeze({ invoke, listen, fontFamilies }) });
  Object.defineProperty(window, "__quorvalexDispatch", { ...fixed, value: dispatch });
})();
)JS";

// ASCII-only JSON, so no line separator or stray byte of a name reaches the script's text.
std::string script_literal(const nlohmann::json& value) {
  // Invalid UTF-8 becomes the replacement character; with the default handler dump would throw on
  // such a font name.
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// Replaces the first occurrence only; the marker must be present in the script.
void fill(std::string& script, const std::string& marker, const std::string& text) {
  script.replace(script.find(marker), marker.size(), text);
}

}  // namespace

std::string bridge_script(const std::string& token, const std::vector<std::string>& font_families) {
  std::string script = kScript;
  // The token goes in first, so the font names, which are free text, are not searched for a marker
  // afterwards.
  fill(script, "@TOKEN@", script_literal(token));
  fill(script, "@FONT_FAMILIES@", script_literal(font_families));
  return script;
}

// For the text ab, "open" and {} on three lines, the line ends are at 2 and 9, giving token ab,
// name open and arguments {}. `out` is written only after every check has passed. The arguments
// are passed on unparsed.
bool parse_bridge_message(std::string_view text, BridgeMessage& out) {
  auto first = text.find('\n');
  if (first == std::string::npos) return false;
  auto second = text.find('\n', first + 1);
  if (second == std::string::npos) return false;
  // With exceptions off, bad JSON yields a discarded value, which fails the string test below.
  auto name = nlohmann::json::parse(text.begin() + first + 1, text.begin() + second, nullptr, false);
  if (!name.is_string()) return false;
  out.token = std::string(text.substr(0, first));
  out.name = name.get<std::string>();
  out.args_json = std::string(text.substr(second + 1));
  return true;
}

std::string bridge_value(const std::string& json) { return "v" + json; }
std::string bridge_error(const std::string& sentence) { return "e" + sentence; }

// The leading test makes the script a no-op in a document without the dispatcher. The event is
// quoted as JSON, but the payload is inserted as it stands and must already be JSON.
std::string event_script(const std::string& event, const std::string& payload_json) {
  return "window.__quorvalexDispatch && window.__quorvalexDispatch(" + nlohmann::json(event).dump() + ", " +
         payload_json + ");";
}

}  // namespace quorvalex_platform

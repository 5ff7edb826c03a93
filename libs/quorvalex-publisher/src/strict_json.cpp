#include "quorvalex_publisher/strict_json.hpp"

#include <set>

namespace quorvalex_publisher::strict_json {

namespace {

// Validates the syntax and refuses a key given twice in one object. Only
// objects need a key set: a key always belongs to the innermost open object.
class DuplicateKeyCheck final : public nlohmann::json_sax<json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    open_.emplace_back();
    return true;
  }
  bool key(string_t& name) override { return open_.back().insert(name).second; }
  bool end_object() override {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override {
    return false;
  }

 private:
  std::vector<std::set<std::string>> open_;
};

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The text "0" parses as an unsigned integer and "-0" as a signed one, so a signed
// zero can only come from a minus sign. It becomes the float -0.0 that the text
// means, which no integer field takes: a count or time never has a sign.
bool keep_negative_zero(int, json::parse_event_t event, json& parsed) {
  if (event == json::parse_event_t::value && parsed.is_number_integer() && !parsed.is_number_unsigned() &&
      parsed.get<std::int64_t>() == 0) {
    parsed = -0.0;
  }
  return true;
}

// What nlohmann would read differently from JSON text.
bool plain_text(std::string_view bytes) {
  // nlohmann skips a leading byte-order mark; JSON text does not allow one.
  // nlohmann ends the input at a NUL byte, which would hide whatever follows
  // (a history padded with NULs after a crash); JSON text never holds one.
  return !bytes.starts_with(byte_order_mark) && bytes.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<json> parse_strict(std::string_view bytes) {
  if (!plain_text(bytes)) return std::nullopt;
  DuplicateKeyCheck check;
  if (!json::sax_parse(bytes.begin(), bytes.end(), &check)) return std::nullopt;
  json value = json::parse(bytes.begin(), bytes.end(), keep_negative_zero, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<json> parse_marking_duplicates(std::string_view bytes) {
  if (!plain_text(bytes)) return std::nullopt;
  // One key set per open object, and whether it saw a key twice.
  std::vector<std::pair<std::set<std::string>, bool>> open;
  const json::parser_callback_t mark = [&open](int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::value:
        return keep_negative_zero(depth, event, parsed);
      case json::parse_event_t::object_start:
        open.emplace_back();
        break;
      case json::parse_event_t::key:
        if (!open.back().first.insert(parsed.get<std::string>()).second) open.back().second = true;
        break;
      case json::parse_event_t::object_end:
        if (open.back().second) parsed = json::binary({});
        open.pop_back();
        break;
      default:
        break;
    }
    return true;
  };
  json value = json::parse(bytes.begin(), bytes.end(), mark, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

bool read(const json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool read(const json& v, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool read(const json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

std::optional<std::size_t> read_name(const json& v, std::span<const std::string_view> names) {
  const std::string* name = nullptr;
  if (v.is_string()) {
    name = v.get_ptr<const std::string*>();
  } else if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) {
    name = &v.begin().key();
  } else {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == *name) return i;
  }
  return std::nullopt;
}

}  // namespace quorvalex_publisher::strict_json

/*
 * Turns a command's JSON argument text into an Args object whose getters answer either a typed
 * value or an error sentence. Args::parse first lets prescan lift plain byte arrays out of the
 * text, then feeds the shortened text to nlohmann's SAX parser with ArgsBuilder as the receiver.
 * The builder fills values_ and byte_arrays_ and keeps a key in at most one of them, so the later
 * of two duplicates wins. Getters therefore have to consult both: a key found only in byte_arrays_
 * is present, but is no string, number or object.
 */
#include "quorvalex_platform/args.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace quorvalex_platform {

using nlohmann::json;
using quorvalex_core::err;

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads "[ 0, 1, 255 ]" starting at text[open] == '[': the bytes and the index
// just past "]", or none when the array holds anything but integers 0-255 in
// plain JSON form (the general reader then decides what it is).
std::optional<std::size_t> scan_byte_array(std::string_view text, std::size_t open, Bytes& out) {
  // The first "]" is enough: in a nested array or a string that holds "]", the scan meets "[" or a
  // quote before it gets there and gives up.
  const std::size_t close = text.find(']', open);
  if (close == std::string_view::npos) return std::nullopt;
  out.clear();
  out.reserve(static_cast<std::size_t>(std::count(text.begin() + open, text.begin() + close, ',')) + 1);
  std::size_t i = open + 1;
  auto skip_space = [&] {
    while (i < close && is_space(text[i])) ++i;
  };
  skip_space();
  if (i == close) return close + 1;
  for (;;) {
    // Reaching close here means a comma with nothing after it, as in "[1,]". Giving up leaves the
    // text untouched, so the general parser still sees the fault and rejects it.
    if (i == close || text[i] < '0' || text[i] > '9') return std::nullopt;
    unsigned value = static_cast<unsigned>(text[i++] - '0');
    // A leading 0 stands alone, so "01" stops at the "1" below. Otherwise at most two more digits
    // are read: "1000" yields 100 and then fails on the last 0, and value never exceeds 999.
    if (value != 0) {
      for (int more = 0; more < 2 && i < close && text[i] >= '0' && text[i] <= '9'; ++more) {
        value = value * 10 + static_cast<unsigned>(text[i++] - '0');
      }
    }
    if (value > 255) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(value));
    skip_space();
    if (i == close) return close + 1;
    if (text[i] != ',') return std::nullopt;  // a fourth digit, a fraction, an exponent, a leading zero
    ++i;
    skip_space();
  }
}

// The argument text with every top-level array of plain bytes read directly
// and left as "[]": the general JSON reader takes over a second for the
// 16 MiB arrays of an export. `arrays` holds, for each top-level array in
// order, its bytes when it was read here.
struct Prescanned {
  std::string rest;
  std::vector<std::optional<Bytes>> arrays;
  bool changed = false;
};

// Copies the text between lifted arrays: {"b":[1,2],"s":"x"} becomes {"b":[],"s":"x"} with one
// entry in arrays. Malformed text is not judged here; what is not lifted reaches the parser as it
// was.
Prescanned prescan(std::string_view text) {
  Prescanned out;
  std::size_t depth = 0;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // Strings are skipped whole so that brackets inside them do not change depth. The character
      // after a backslash is skipped too, or an escaped quote would end the string early.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '[' && depth == 1) {
      Bytes bytes;
      if (auto end = scan_byte_array(text, i, bytes)) {
        out.rest.append(text.substr(copied, i - copied));
        out.rest.append("[]");
        out.arrays.emplace_back(std::move(bytes));
        out.changed = true;
        copied = *end;
        // The loop's own ++i then lands just past "]". Both brackets were consumed, so depth stays
        // as it is.
        i = *end - 1;
      } else {
        // The empty entry keeps positions in step with the builder, which counts top-level arrays
        // in the same order.
        out.arrays.emplace_back();
        ++depth;
      }
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  // When nothing was lifted, rest stays empty and parse reads the caller's text without a copy.
  if (out.changed) out.rest.append(text.substr(std::min(copied, text.size())));
  return out;
}

}  // namespace

// SAX receiver that builds the argument object; an array directly under the
// top object is first collected as bytes and becomes a JSON array only when
// something other than an integer 0-255 shows up in it.
class ArgsBuilder : public nlohmann::json_sax<json> {
 public:
  ArgsBuilder(Args& args, std::vector<std::optional<Bytes>> prescanned)
      : args_(args), prescanned_(std::move(prescanned)) {}

  bool root_was_object() const { return root_seen_ && root_is_object_; }

  bool null() override { return add(json(nullptr)); }
  bool boolean(bool value) override { return add(json(value)); }
  bool number_integer(number_integer_t value) override { return add(json(value)); }
  // The parser reports -1 through number_integer and 1.0 through number_float, so both go to add
  // and end the collecting; only integers from 0 to 255 stay here.
  bool number_unsigned(number_unsigned_t value) override {
    if (collecting_ && value <= 255) {
      collected_.push_back(static_cast<std::uint8_t>(value));
      return true;
    }
    return add(json(value));
  }
  bool number_float(number_float_t value, const string_t&) override { return add(json(value)); }
  bool string(string_t& value) override { return add(json(std::move(value))); }
  bool binary(binary_t& value) override { return add(json::binary(std::move(value))); }

  bool start_object(std::size_t) override {
    // The root object is not placed anywhere: values_ itself becomes the bottom of the stack, so a
    // stack size of 1 means directly under the root.
    if (!root_seen_) {
      root_seen_ = root_is_object_ = true;
      stack_.push_back(&args_.values_);
      return true;
    }
    json* created = add_container(json::object());
    return created != nullptr;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool key(string_t& value) override {
    key_ = std::move(value);
    return true;
  }
  bool start_array(std::size_t) override {
    if (!root_seen_) {
      root_seen_ = true;
      return false;  // the arguments must be an object
    }
    // In [0,[1]] the inner array also arrives at stack size 1, but collecting_ is already set, so
    // it falls through to add_container, which first turns the outer one into JSON.
    if (stack_.size() == 1 && !collecting_) {
      collecting_ = true;
      top_key_ = key_;
      collected_.clear();
      // The parser sees only "[]" for a lifted array, so its bytes are fetched here by position.
      if (top_arrays_ < prescanned_.size() && prescanned_[top_arrays_]) collected_ = std::move(*prescanned_[top_arrays_]);
      ++top_arrays_;
      return true;
    }
    return add_container(json::array()) != nullptr;
  }
  bool end_array() override {
    // Still collecting means no item broke the byte rule, which also holds for an empty array. The
    // erase drops an earlier duplicate of the key that was ordinary JSON.
    if (collecting_) {
      collecting_ = false;
      args_.values_.erase(top_key_);
      args_.byte_arrays_[top_key_] = std::move(collected_);
      collected_ = {};
      return true;
    }
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // The collected bytes become an ordinary array that takes the rest.
  void stop_collecting() {
    collecting_ = false;
    json array = json::array();
    auto& items = array.get_ref<json::array_t&>();
    items.reserve(collected_.size() + 1);
    for (auto byte : collected_) items.emplace_back(static_cast<std::uint64_t>(byte));
    collected_ = {};
    args_.byte_arrays_.erase(top_key_);
    json& placed = args_.values_[top_key_] = std::move(array);
    // Later items now land in this array and end_array pops it. For [1,"x"], the 1 is collected,
    // "x" triggers this conversion to [1], and place then appends "x".
    stack_.push_back(&placed);
  }

  // Puts a value into the innermost open container and answers its address, or null to stop the
  // parser.
  json* place(json value) {
    if (!root_seen_) {  // a scalar where the object belongs
      root_seen_ = true;
      return nullptr;
    }
    // Has to run before stack_.back() is read, because it pushes the array that this value belongs
    // to.
    if (collecting_) stop_collecting();
    json& container = *stack_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    if (stack_.size() == 1) args_.byte_arrays_.erase(key_);
    json& slot = container[key_] = std::move(value);
    return &slot;
  }
  bool add(json value) { return place(std::move(value)) != nullptr; }
  json* add_container(json value) {
    json* placed = place(std::move(value));
    if (placed) stack_.push_back(placed);
    return placed;
  }

  Args& args_;
  std::vector<std::optional<Bytes>> prescanned_;
  std::size_t top_arrays_ = 0;
  // Pointers into args_.values_, outermost first. They stay valid because only the innermost open
  // container grows; a parent is not touched until its child is closed.
  std::vector<json*> stack_;
  std::string key_;
  std::string top_key_;
  bool collecting_ = false;
  Bytes collected_;
  bool root_seen_ = false;
  bool root_is_object_ = false;
};

ArgResult<Args> Args::parse(std::string_view command, std::string_view json_text) {
  Args args;
  args.command_ = std::string(command);
  Prescanned scanned = prescan(json_text);
  // The view may point into scanned.rest, so scanned has to outlive the parse; only its arrays are
  // moved away.
  std::string_view text = scanned.changed ? std::string_view(scanned.rest) : json_text;
  ArgsBuilder builder(args, std::move(scanned.arrays));
  bool parsed = json::sax_parse(text.begin(), text.end(), &builder);
  if (!parsed || !builder.root_was_object()) {
    return err("The arguments of the command \"" + std::string(command) + "\" must be one JSON object.");
  }
  return args;
}

// Goes through text so that arrays are sorted into bytes and JSON just as in parse. Anything but
// an object counts as no arguments.
Args Args::of(std::string_view command, json object) {
  auto parsed = parse(command, object.is_object() ? object.dump() : std::string("{}"));
  return std::move(parsed).value();
}

const json* Args::find(std::string_view key) const {
  auto found = values_.find(key);
  return found == values_.end() ? nullptr : &*found;
}

std::string Args::missing(std::string_view key) const {
  return "The command \"" + command_ + "\" needs the argument \"" + std::string(key) + "\".";
}

std::string Args::wrong_type(std::string_view key, std::string_view expected) const {
  return "The argument \"" + std::string(key) + "\" of the command \"" + command_ + "\" must be " +
         std::string(expected) + ".";
}

ArgResult<std::string> Args::string(std::string_view key) const {
  const json* value = find(key);
  // Absent from both stores is "missing"; a byte array under this key falls to the next check and
  // is a wrong type.
  if (!value && !byte_arrays_.contains(key)) return err(missing(key));
  if (!value || !value->is_string()) return err(wrong_type(key, "a string"));
  return value->get<std::string>();
}

ArgResult<bool> Args::boolean(std::string_view key) const {
  const json* value = find(key);
  if (!value && !byte_arrays_.contains(key)) return err(missing(key));
  if (!value || !value->is_boolean()) return err(wrong_type(key, "true or false"));
  return value->get<bool>();
}

ArgResult<std::uint64_t> Args::unsigned_integer(std::string_view key) const {
  const json* value = find(key);
  if (!value && !byte_arrays_.contains(key)) return err(missing(key));
  // Neither -1 nor 4.0 is stored as unsigned, so nothing is wrapped or rounded.
  if (!value || !value->is_number_unsigned()) return err(wrong_type(key, "an unsigned integer"));
  return value->get<std::uint64_t>();
}

// Hands the bytes over without copying and forgets the key, so a second call for it answers
// "missing".
ArgResult<Bytes> Args::bytes(std::string_view key) {
  auto found = byte_arrays_.find(key);
  if (found != byte_arrays_.end()) {
    Bytes taken = std::move(found->second);
    byte_arrays_.erase(found);
    return taken;
  }
  if (!find(key)) return err(missing(key));
  return err(wrong_type(key, "an array of numbers from 0 to 255"));
}

ArgResult<std::vector<std::string>> Args::strings(std::string_view key) const {
  auto found = byte_arrays_.find(key);
  if (found != byte_arrays_.end()) {
    // An empty array is always stored as bytes, since it has no item to show its type; here it
    // serves as an empty list.
    if (found->second.empty()) return std::vector<std::string>{};
    return err(wrong_type(key, "an array of strings"));
  }
  const json* value = find(key);
  if (!value) return err(missing(key));
  if (!value->is_array()) return err(wrong_type(key, "an array of strings"));
  std::vector<std::string> out;
  out.reserve(value->size());
  for (const auto& item : *value) {
    if (!item.is_string()) return err(wrong_type(key, "an array of strings"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

ArgResult<json> Args::object(std::string_view key) const {
  const json* value = find(key);
  if (!value && !byte_arrays_.contains(key)) return err(missing(key));
  if (!value || !value->is_object()) return err(wrong_type(key, "a JSON object"));
  return *value;
}

ArgResult<std::optional<std::string>> Args::optional_string(std::string_view key) const {
  const json* value = find(key);
  // Absent and null both mean no value; any other type is still an error.
  if (!value && !byte_arrays_.contains(key)) return std::optional<std::string>{};
  if (value && value->is_null()) return std::optional<std::string>{};
  if (!value || !value->is_string()) return err(wrong_type(key, "a string"));
  return std::optional<std::string>(value->get<std::string>());
}

void append_bytes_json(std::string& out, const Bytes& bytes) {
  static const auto digits = [] {
    std::array<std::string, 256> table;
    for (int i = 0; i < 256; ++i) table[i] = std::to_string(i);
    return table;
  }();
  // Three digits and a comma at most for each byte, plus the brackets: {0,255} reserves 10
  // characters and writes the 7 of "[0,255]".
  out.reserve(out.size() + bytes.size() * 4 + 2);
  out.push_back('[');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(',');
    out += digits[bytes[i]];
  }
  out.push_back(']');
}

std::string bytes_to_json(const Bytes& bytes) {
  std::string out;
  append_bytes_json(out, bytes);
  return out;
}

}  // namespace quorvalex_platform

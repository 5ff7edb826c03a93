#pragma once
// Strict reading of the engine's JSON records.
//
// A record is readable or not; there is no partial result and no message
// (each caller turns "unreadable" into its own sentence). The rules:
//
// * Types are exact. null is never a string (use std::optional<std::string>
//   where null is allowed); a count is a JSON integer without a sign, so 4.0,
//   4e0, -1, -0 and "4" are all refused; a bounded integer (std::uint8_t, ...) refuses values
//   above its maximum.
// * An enumeration is its name as a JSON string, matched exactly, or an object
//   with the name as its only key and null as its value ({"draft": null}).
// * A record is either an object or the positional form: an array of its
//   values in declaration order. In the object form each key is matched
//   exactly; an unknown key is refused or skipped as the record says; a
//   missing key is refused or takes the record's default as the field says.
//   In the positional form an array longer than the record is refused, and
//   only fields marked Absent::default_value may be left off from the end.
// * A duplicate key cannot be seen in a parsed json value (nlohmann keeps the
//   last one), so it is detected in the bytes: parse_strict() refuses any
//   object, at any depth, that holds a key twice.
//
// Declaring a record reader:
//
//   bool read(const nlohmann::json& v, Target& out) {
//     static constexpr std::array fields{
//         strict_json::field<&Target::platform>("platform"),
//         strict_json::field<&Target::endpoint>("endpoint", strict_json::Absent::default_value),
//     };
//     return strict_json::read_record(v, strict_json::UnknownKeys::refuse, fields, out);
//   }
//
// read_record starts from a value-initialised record (`out = R{}`), so a
// field's default is whatever the record's member initialiser gives. Field
// values are read with the overloads of `read` below, or with a `read`
// found by argument-dependent lookup in the namespace of the field's type
// (records and enumerations declare theirs next to the type), so nested
// records, std::vector<Record> and std::map<std::string, Enum> just work.

#include <array>
#include <cstddef>
#include <cstdint>
#include <concepts>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvalex_publisher::strict_json {

using json = nlohmann::json;

// Parses bytes as exactly one JSON value with nothing but white space around
// it. Refused (nullopt): malformed JSON, an empty input, trailing data, a
// leading byte-order mark and a key given twice in any object.
std::optional<json> parse_strict(std::string_view bytes);

// Like parse_strict, but a key given twice does not refuse the whole text:
// the innermost object that holds it becomes a binary value, which no
// reader accepts, so only the record it belongs to is unreadable. For
// requests, whose keys each fail with their own sentence.
std::optional<json> parse_marking_duplicates(std::string_view bytes);

// Parses bytes with parse_strict and reads them as R. nullopt when either fails.
template <class R>
std::optional<R> read_bytes(std::string_view bytes);

// Reads an already parsed value as R. nullopt when unreadable.
template <class R>
std::optional<R> read_as(const json& value);

// ---- Scalar and container values. Each answers false when unreadable; the
// ---- output is then unspecified.

bool read(const json& v, std::string& out);                 // string only
bool read(const json& v, std::optional<std::string>& out);  // string or null
bool read(const json& v, bool& out);                        // true or false only

// A JSON integer from 0 to the type's maximum; no fraction, no exponent.
template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>)
bool read(const json& v, T& out);

template <class T>
bool read(const json& v, std::vector<T>& out);  // array, each element read as T

template <class T>
bool read(const json& v, std::map<std::string, T>& out);  // object, each value read as T

// An enumeration name: a string equal to one of `names`, or an object whose
// only key is such a name and whose value is null. Answers its index.
std::optional<std::size_t> read_name(const json& v, std::span<const std::string_view> names);

// read_name for an enumeration whose values are 0, 1, ... in the order of `names`.
template <class E, std::size_t N>
bool read_enum(const json& v, const std::array<std::string_view, N>& names, E& out) {
  std::optional<std::size_t> index = read_name(v, names);
  if (index) out = static_cast<E>(*index);
  return index.has_value();
}

// ---- Records.

enum class UnknownKeys {
  refuse,  // an undeclared key makes the record unreadable
  skip,    // an undeclared key is parsed and dropped
};

enum class Absent {
  refused,            // required in both forms
  default_value,      // may be missing from the object and left off the end of the array
  default_in_object,  // may be missing from the object only; the array must hold it
};

template <class R>
struct Field {
  std::string_view key;
  Absent absent;
  bool (*read)(const json&, R&);
};

namespace detail {
template <class M>
struct MemberOf;
template <class T, class R>
struct MemberOf<T R::*> {
  using record = R;
};
}  // namespace detail

// A field read into the data member `Member` with the matching `read`.
template <auto Member>
constexpr Field<typename detail::MemberOf<decltype(Member)>::record> field(
    std::string_view key, Absent absent = Absent::refused) {
  using R = typename detail::MemberOf<decltype(Member)>::record;
  return {key, absent, [](const json& v, R& r) { return read(v, r.*Member); }};
}

// Reads `v` as the record described by `fields` (in declaration order).
template <class R, std::size_t N>
bool read_record(const json& v, UnknownKeys unknown, const std::array<Field<R>, N>& fields,
                 R& out);

// ---- Implementation of the templates.

template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>)
bool read(const json& v, T& out) {
  std::uint64_t n = 0;
  if (v.is_number_unsigned()) {
    n = v.get<std::uint64_t>();
  } else if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
    n = static_cast<std::uint64_t>(v.get<std::int64_t>());  // a value built in code
  } else {
    return false;
  }
  if (n > std::numeric_limits<T>::max()) return false;
  out = static_cast<T>(n);
  return true;
}

template <class T>
bool read(const json& v, std::vector<T>& out) {
  if (!v.is_array()) return false;
  out.clear();
  out.reserve(v.size());
  for (const json& item : v) {
    T value{};
    if (!read(item, value)) return false;
    out.push_back(std::move(value));
  }
  return true;
}

template <class T>
bool read(const json& v, std::map<std::string, T>& out) {
  if (!v.is_object()) return false;
  out.clear();
  for (auto it = v.begin(); it != v.end(); ++it) {
    T value{};
    if (!read(it.value(), value)) return false;
    out.emplace(it.key(), std::move(value));
  }
  return true;
}

template <class R, std::size_t N>
bool read_record(const json& v, UnknownKeys unknown, const std::array<Field<R>, N>& fields,
                 R& out) {
  out = R{};
  if (v.is_object()) {
    std::array<bool, N> seen{};
    for (auto it = v.begin(); it != v.end(); ++it) {
      std::size_t i = 0;
      while (i < N && fields[i].key != it.key()) ++i;
      if (i == N) {
        if (unknown == UnknownKeys::refuse) return false;
        continue;
      }
      if (!fields[i].read(it.value(), out)) return false;
      seen[i] = true;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && fields[i].absent == Absent::refused) return false;
    }
    return true;
  }
  if (v.is_array()) {
    if (v.size() > N) return false;
    for (std::size_t i = 0; i < N; ++i) {
      if (i < v.size()) {
        if (!fields[i].read(v[i], out)) return false;
      } else if (fields[i].absent != Absent::default_value) {
        return false;
      }
    }
    return true;
  }
  return false;
}

template <class R>
std::optional<R> read_as(const json& value) {
  R out{};
  if (!read(value, out)) return std::nullopt;
  return out;
}

template <class R>
std::optional<R> read_bytes(std::string_view bytes) {
  std::optional<json> value = parse_strict(bytes);
  if (!value) return std::nullopt;
  return read_as<R>(*value);
}

}  // namespace quorvalex_publisher::strict_json

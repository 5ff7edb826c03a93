/*
 * Converts the publisher's records to and from JSON. For reading, each type has a table that ties
 * members to keys, and read_record applies it together with a rule for unknown keys. For writing,
 * nlohmann picks the to_json overload by argument type, so nested records such as the targets of a
 * submission go through their own overload. A saved history is read back through these tables, so
 * a key changed on one side must change on the other.
 */
#include "quorvalex_publisher/records.hpp"

#include "quorvalex_publisher/strict_json.hpp"

namespace quorvalex_publisher {

using nlohmann::json;
using strict_json::Absent;
using strict_json::field;
using strict_json::read_record;
using strict_json::UnknownKeys;

namespace {

// Writes a missing text as an explicit null, so the key stays in the object. The reader for
// optional strings turns that null back into an empty optional.
json nullable(const std::optional<std::string>& text) {
  return text ? json(*text) : json(nullptr);
}

}  // namespace

bool read(const json& v, Target& out) {
  // std::array deduces its element type here, so every field<> entry must have the same type,
  // whatever the type of the member it points to.
  static constexpr std::array fields{
      field<&Target::platform>("platform"),
      field<&Target::mode>("mode"),
      field<&Target::endpoint>("endpoint", Absent::default_value),
      field<&Target::username>("username", Absent::default_value),
      field<&Target::thumbnail>("thumbnail", Absent::default_value),
  };
  // Target, Submission and Credentials refuse a key that their table does not list; the other four
  // records skip it.
  return read_record(v, UnknownKeys::refuse, fields, out);
}

bool read(const json& v, Submission& out) {
  static constexpr std::array fields{
      field<&Submission::id>("id"),
      field<&Submission::title>("title"),
      field<&Submission::markdown>("markdown"),
      field<&Submission::targets>("targets"),
  };
  return read_record(v, UnknownKeys::refuse, fields, out);
}

bool read(const json& v, Delivery& out) {
  static constexpr std::array fields{
      field<&Delivery::target>("target"),
      field<&Delivery::status>("status"),
      field<&Delivery::message>("message"),
      field<&Delivery::remote_id>("remote_id", Absent::default_in_object),
      field<&Delivery::link>("link", Absent::default_in_object),
  };
  // Skip covers only the keys of the delivery itself: the nested target has its own table, which
  // refuses unknown keys.
  return read_record(v, UnknownKeys::skip, fields, out);
}

bool read(const json& v, Job& out) {
  static constexpr std::array fields{
      field<&Job::submission>("submission"),
      field<&Job::created_at>("created_at"),
      field<&Job::deliveries>("deliveries", Absent::default_value),
  };
  // A skipped key has no member to live in, so it is gone from the history after the next save.
  return read_record(v, UnknownKeys::skip, fields, out);
}

bool read(const json& v, Database& out) {
  static constexpr std::array fields{
      field<&Database::version>("version"),
      field<&Database::jobs>("jobs"),
  };
  // The version is only read here. Whether it is in the supported range is decided by read_history
  // in the store.
  return read_record(v, UnknownKeys::skip, fields, out);
}

bool read(const json& v, Credentials& out) {
  static constexpr std::array fields{
      field<&Credentials::wordpress>("wordpress", Absent::default_value),
      field<&Credentials::wechat>("wechat", Absent::default_value),
      field<&Credentials::webhook>("webhook", Absent::default_value),
      field<&Credentials::webhook_secrets>("webhook_secrets", Absent::default_value),
      field<&Credentials::ghost>("ghost", Absent::default_value),
      field<&Credentials::devto>("devto", Absent::default_value),
      field<&Credentials::hashnode>("hashnode", Absent::default_value),
  };
  return read_record(v, UnknownKeys::refuse, fields, out);
}

bool read(const json& v, AdapterCapabilities& out) {
  static constexpr std::array fields{
      field<&AdapterCapabilities::platform>("platform"),
      field<&AdapterCapabilities::modes>("modes"),
      field<&AdapterCapabilities::draft>("draft"),
      field<&AdapterCapabilities::publish>("publish"),
      field<&AdapterCapabilities::upload_assets>("upload_assets"),
      field<&AdapterCapabilities::query_result>("query_result"),
      field<&AdapterCapabilities::content_formats>("content_formats"),
  };
  return read_record(v, UnknownKeys::skip, fields, out);
}

void to_json(json& j, const Target& value) {
  j = json{{"platform", value.platform},
           {"mode", value.mode},
           {"endpoint", value.endpoint},
           {"username", value.username},
           {"thumbnail", value.thumbnail}};
}

void to_json(json& j, const Submission& value) {
  j = json{{"id", value.id},
           {"title", value.title},
           {"markdown", value.markdown},
           {"targets", value.targets}};
}

void to_json(json& j, const Delivery& value) {
  j = json{{"target", value.target},
           {"status", value.status},
           {"message", value.message},
           {"remote_id", nullable(value.remote_id)},
           {"link", nullable(value.link)}};
}

void to_json(json& j, const Job& value) {
  j = json{{"submission", value.submission},
           {"created_at", value.created_at},
           {"deliveries", value.deliveries}};
}

void to_json(json& j, const Database& value) {
  // Writes history_version and not value.version: a database loaded from an older file is saved in
  // the current format. Code that needs the old number, such as the backup in Locked::save, must
  // take it from the record and not from this output.
  j = json{{"version", history_version}, {"jobs", value.jobs}};
}

void to_json(json& j, const Credentials& value) {
  // Secrets are written out unchanged, so the resulting JSON is as sensitive as the record itself.
  j = json{{"wordpress", value.wordpress},
           {"wechat", value.wechat},
           {"webhook", value.webhook},
           {"webhook_secrets", value.webhook_secrets},
           {"ghost", value.ghost},
           {"devto", value.devto},
           {"hashnode", value.hashnode}};
}

void to_json(json& j, const AdapterCapabilities& value) {
  j = json{{"platform", value.platform},
           {"modes", value.modes},
           {"draft", value.draft},
           {"publish", value.publish},
           {"upload_assets", value.upload_assets},
           {"query_result", value.query_result},
           {"content_formats", value.content_formats}};
}

}  // namespace quorvalex_publisher

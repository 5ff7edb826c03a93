#pragma once
// The engine's value records. The same JSON forms travel in requests and
// replies and are stored in "jobs.json", so each record has one strict
// reader (`read`, see strict_json.hpp; also usable as
// strict_json::read_as<Target>(value)) and one writer (`to_json`, so that
// `nlohmann::json j = target;` works). Writers emit every key, defaults and
// nulls included; nlohmann::json sorts the keys.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvalex_publisher/enums.hpp"

namespace quorvalex_publisher {

// The history format version that every save writes.
inline constexpr std::uint8_t history_version = 4;

// One destination. Unknown keys are refused.
struct Target {
  Platform platform = Platform::wordpress;
  Mode mode = Mode::publish;
  std::string endpoint;   // WordPress or Ghost site, or webhook receiver
  std::string username;   // WordPress user name, or Hashnode publication id
  std::string thumbnail;  // WeChat thumbnail media id

  bool operator==(const Target&) const = default;
};

// The content snapshot of a job; it never changes once stored. Unknown keys
// are refused.
struct Submission {
  std::string id;
  std::string title;
  std::string markdown;
  std::vector<Target> targets;

  bool operator==(const Submission&) const = default;
};

// The state of one destination of a job. Unknown keys are skipped.
struct Delivery {
  Target target;
  Status status = Status::queued;
  std::string message;
  std::optional<std::string> remote_id;  // the platform's id of the draft, post or receipt
  std::optional<std::string> link;       // an address the user can open

  bool operator==(const Delivery&) const = default;
};

// One stored job. Unknown keys are skipped.
struct Job {
  Submission submission;
  std::uint64_t created_at = 0;  // whole seconds since 1970-01-01 UTC
  std::vector<Delivery> deliveries;  // one per target, in target order

  bool operator==(const Job&) const = default;
};

// The root of "jobs.json". Unknown keys are skipped. `version` is the version
// that was read (0 to 255); the writer always writes history_version.
struct Database {
  std::uint8_t version = 1;
  std::vector<Job> jobs;  // newest first

  bool operator==(const Database&) const = default;
};

// Per-request secrets: never stored, logged or echoed. Unknown keys are
// refused; a present key must hold its type (null is refused).
struct Credentials {
  std::string wordpress;  // application password
  std::string wechat;     // access token
  std::string webhook;    // default signing secret
  std::map<std::string, std::string> webhook_secrets;  // receiver address to secret
  std::string ghost;      // Admin API key, id:secret
  std::string devto;
  std::string hashnode;

  bool operator==(const Credentials&) const = default;
};

// What one platform's adapter can do. Unknown keys are skipped.
struct AdapterCapabilities {
  Platform platform = Platform::wordpress;
  std::vector<Mode> modes;
  bool draft = false;
  bool publish = false;
  bool upload_assets = false;
  bool query_result = false;
  std::vector<std::string> content_formats;

  bool operator==(const AdapterCapabilities&) const = default;
};

bool read(const nlohmann::json& v, Target& out);
bool read(const nlohmann::json& v, Submission& out);
bool read(const nlohmann::json& v, Delivery& out);
bool read(const nlohmann::json& v, Job& out);
bool read(const nlohmann::json& v, Database& out);
bool read(const nlohmann::json& v, Credentials& out);
bool read(const nlohmann::json& v, AdapterCapabilities& out);

void to_json(nlohmann::json& j, const Target& value);
void to_json(nlohmann::json& j, const Submission& value);
void to_json(nlohmann::json& j, const Delivery& value);
void to_json(nlohmann::json& j, const Job& value);
void to_json(nlohmann::json& j, const Database& value);
void to_json(nlohmann::json& j, const Credentials& value);
void to_json(nlohmann::json& j, const AdapterCapabilities& value);

}  // namespace quorvalex_publisher

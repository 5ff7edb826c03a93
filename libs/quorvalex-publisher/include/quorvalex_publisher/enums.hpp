#pragma once
// The engine's three enumerations. Each value is written as its lower-case
// name; names are matched exactly, with no aliases. The order of the names
// is the declaration order (it matters for the capabilities reply).

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvalex_publisher {

enum class Mode { publish, simulation, draft, assisted, webhook };

enum class Status {
  queued,
  sending,  // saved before the work starts, so an interrupted send is noticed later
  simulated,
  draft_created,
  accepted,
  published,
  needs_review,
  reviewed,
  failed,
  unknown,
  cancelled,
};

enum class Platform {
  wordpress,
  wechat,
  zhihu,
  webhook,
  ghost,
  devto,
  hashnode,
  linkedin,
  medium,
  x,
  facebook,
  instagram,
  youtube,
};

inline constexpr std::array<std::string_view, 5> mode_names{
    "publish", "simulation", "draft", "assisted", "webhook"};
inline constexpr std::array<std::string_view, 11> status_names{
    "queued",       "sending",  "simulated", "draft_created", "accepted", "published",
    "needs_review", "reviewed", "failed",    "unknown",       "cancelled"};
inline constexpr std::array<std::string_view, 13> platform_names{
    "wordpress", "wechat", "zhihu", "webhook",  "ghost",     "devto",  "hashnode",
    "linkedin",  "medium", "x",     "facebook", "instagram", "youtube"};

std::string_view name(Mode value);
std::string_view name(Status value);
std::string_view name(Platform value);

// Strict readers: the exact name, or {"name": null}.
bool read(const nlohmann::json& v, Mode& out);
bool read(const nlohmann::json& v, Status& out);
bool read(const nlohmann::json& v, Platform& out);

// Writers: the name as a JSON string (`nlohmann::json j = Mode::draft;`).
void to_json(nlohmann::json& j, Mode value);
void to_json(nlohmann::json& j, Status value);
void to_json(nlohmann::json& j, Platform value);

}  // namespace quorvalex_publisher

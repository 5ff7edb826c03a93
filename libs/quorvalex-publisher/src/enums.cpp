/*
 * Converts enums to and from their JSON names through one table per enum, which reading and
 * writing share so that the two directions agree.
 */
#include "quorvalex_publisher/enums.hpp"

#include "quorvalex_publisher/strict_json.hpp"

namespace quorvalex_publisher {

// The enumerator value is the index, so adding or moving an enumerator means changing its table at
// the same position.
std::string_view name(Mode value) { return mode_names[static_cast<std::size_t>(value)]; }
std::string_view name(Status value) { return status_names[static_cast<std::size_t>(value)]; }
std::string_view name(Platform value) { return platform_names[static_cast<std::size_t>(value)]; }

bool read(const nlohmann::json& v, Mode& out) { return strict_json::read_enum(v, mode_names, out); }
bool read(const nlohmann::json& v, Status& out) {
  return strict_json::read_enum(v, status_names, out);
}
bool read(const nlohmann::json& v, Platform& out) {
  return strict_json::read_enum(v, platform_names, out);
}

void to_json(nlohmann::json& j, Mode value) { j = name(value); }
void to_json(nlohmann::json& j, Status value) { j = name(value); }
void to_json(nlohmann::json& j, Platform value) { j = name(value); }

}  // namespace quorvalex_publisher

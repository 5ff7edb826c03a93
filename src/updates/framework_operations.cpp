#include "updates/framework_operations.hpp"

#include <algorithm>

#include "commands/call.hpp"
#include "quorvalex_config/app_config.hpp"

namespace quorvalex_desktop {

bool is_framework_operation(const std::string& name) {
  const auto& allowed = quorvalex_config::kFrameworkOperations;
  return std::find(allowed.begin(), allowed.end(), name) != allowed.end();
}

void framework_operation(quorvalex_platform::Services&, const std::string&, std::string,
                         quorvalex_platform::ReplyPtr reply) {
  reply->fail(kNotAvailable);
}

}  // namespace quorvalex_desktop

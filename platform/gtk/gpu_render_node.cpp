/*
 * Looks for a directory entry whose name starts with "renderD"; a directory that is missing or
 * cannot be read counts as having none, because errors end the loop instead of throwing.
 */
#include "gtk/gpu_render_node.hpp"

#include <string_view>
#include <system_error>

namespace quorvalex_platform {

bool has_gpu_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dri, error), end; !error && it != end; it.increment(error)) {
    if (std::string_view(it->path().filename().native()).starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace quorvalex_platform

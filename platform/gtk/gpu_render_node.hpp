#pragma once

#include <filesystem>

namespace quorvalex_platform {

// Whether the machine has a GPU that a web view can render with and hand its frames over as
// DMA buffers: a DRM render node ("renderD128", ...) in `dri`. Without one, WebKit's compositor
// falls back to rendering in software GL and copying every frame through shared memory.
bool has_gpu_render_node(const std::filesystem::path& dri = "/dev/dri");

}  // namespace quorvalex_platform

#include "gtk/gpu_render_node.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "scratch_dir.hpp"

namespace quorvalex_platform {
namespace {

// Only a render node counts: a display card node alone (a GPU without render nodes, or a
// display-only device) cannot take a web view's frames, nor can a missing folder.
TEST(GpuRenderNode, OnlyARenderNodeCounts) {
  struct Case {
    std::vector<std::string> entries;
    bool expected;
  };
  for (const Case& c : std::vector<Case>{
           {{}, false}, {{"card0"}, false}, {{"card0", "by-path"}, false}, {{"card0", "renderD128"}, true}, {{"renderD129"}, true}}) {
    quorvalex_test::ScratchDir dri;
    for (const auto& entry : c.entries) std::ofstream(dri / entry).put('\0');
    EXPECT_EQ(has_gpu_render_node(dri.path()), c.expected) << testing::PrintToString(c.entries);
  }
  quorvalex_test::ScratchDir parent;
  EXPECT_FALSE(has_gpu_render_node(parent / "dri"));
}

}  // namespace
}  // namespace quorvalex_platform

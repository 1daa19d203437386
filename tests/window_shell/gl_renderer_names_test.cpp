// Which GL driver and renderer names are software rasterizers.
#include <gtest/gtest.h>

#include "platform/window_shell/gl_renderer.hpp"

namespace zek::window_shell {
namespace {

// Each name in the first list must count as a software rasterizer. "LLVMPIPE" shows that case does
// not matter, and the zink string shows that llvmpipe is found inside a longer renderer name.
TEST(GlRendererNames, SoftwareRasterizersAreKnownByTheirNames) {
  for (const char* name : {"swrast", "kms_swrast", "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "LLVMPIPE",
                           "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits))"})
    EXPECT_TRUE(names_software_renderer(name)) << name;
  // Hardware drivers, full vendor renderer strings, virgl and the empty name must all count as not
  // software.
  for (const char* name :
       {"iris", "radeonsi", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "NVIDIA GeForce RTX 3060/PCIe/SSE2", "virgl", ""})
    EXPECT_FALSE(names_software_renderer(name)) << name;
}

}  // namespace
}  // namespace zek::window_shell

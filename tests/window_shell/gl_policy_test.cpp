// The drawing policy that follows from the GL renderer, in the real engine: NEVER under Xvfb,
// whose GL is Mesa's llvmpipe, and NEVER where GL is not available at all.
#include <gtest/gtest.h>

#include "platform/window_shell/gl_renderer.hpp"
#include "tests/support/process.hpp"
#include "tests/window_shell/shell_test_support.hpp"

namespace zek::testing {
namespace {

class GlPolicyTest : public ShellTest {};

TEST_F(GlPolicyTest, OnXvfbsSoftwareGlEveryWebViewDrawsWithoutAcceleration) {
  build();
  auto window = open_window("main", app_path("index.html"));
  auto child = add_child_and_wait(window, {"panel", app_path("index.html")}, {0, 0}, {300, 200});
  ASSERT_TRUE(child) << child.error().text();
  EXPECT_EQ(window_shell::gl_renderer(), window_shell::GlRenderer::Software);
  // What EGL itself says there, also where the machine has a GPU device.
  EXPECT_EQ(window_shell::egl_renderer(gdk_display_get_default()), window_shell::GlRenderer::Software);
  for (const auto& webview : {main_webview(window), *child})
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(native_view(webview))),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER)
        << webview.label();
  ASSERT_TRUE(wait_for_page(main_webview(window), "zek://localhost/index.html"));
}

TEST(GlRenderer, WhereEglHasNoDriverItCountsAsSoftware) {
  // glvnd finds no EGL driver at all.
  auto done = run({ZEK_GL_RENDERER_PROBE}, {{"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl-vendor.json"}}, 30s);
  ASSERT_FALSE(done.timed_out) << done.err;
  EXPECT_EQ(done.status.code, 0) << done.err;
  EXPECT_EQ(done.out, "software\n") << done.err;
}

}  // namespace
}  // namespace zek::testing

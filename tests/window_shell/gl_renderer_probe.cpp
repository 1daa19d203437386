// Prints what EGL on the display renders with, as the window shell asks it: "software" or "hardware".
#include <gtk/gtk.h>

#include <cstdio>

#include "platform/window_shell/gl_renderer.hpp"

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 2;
  auto renderer = zek::window_shell::egl_renderer(gdk_display_get_default());
  std::puts(renderer == zek::window_shell::GlRenderer::Software ? "software" : "hardware");
  return 0;
}

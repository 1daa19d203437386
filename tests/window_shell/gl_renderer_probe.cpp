// Prints what the window shell finds GL on the display to render with: "software" or "hardware".
#include <gtk/gtk.h>

#include <cstdio>

#include "platform/window_shell/gl_renderer.hpp"

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 2;
  std::puts(zek::window_shell::gl_renderer() == zek::window_shell::GlRenderer::Software ? "software" : "hardware");
  return 0;
}

#include "platform/window_shell/gl_renderer.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace zek::window_shell {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

bool has_extension(EGLDisplay display, std::string_view name) {
  const char* list = eglQueryString(display, EGL_EXTENSIONS);
  if (!list) return false;
  std::string_view extensions(list);
  for (std::size_t at = 0; at < extensions.size();) {
    std::size_t end = std::min(extensions.find(' ', at), extensions.size());
    if (extensions.substr(at, end - at) == name) return true;
    at = end + 1;
  }
  return false;
}

EGLDisplay platform_display(GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display))
    return eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display), nullptr);
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display))
    return eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, gdk_wayland_display_get_wl_display(display), nullptr);
#endif
  return EGL_NO_DISPLAY;
}

// The renderer text of a context of the display, for EGL that does not name its driver; empty
// when no context can be made without a surface.
std::string renderer_through_a_context(EGLDisplay display) {
  if (!has_extension(display, "EGL_KHR_no_config_context") || !has_extension(display, "EGL_KHR_surfaceless_context") ||
      !eglBindAPI(EGL_OPENGL_ES_API))
    return {};
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return {};
  std::string renderer;
  using GetString = const unsigned char* (*)(unsigned);
  auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
  if (get_string && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    if (const unsigned char* text = get_string(kGlRenderer)) renderer = reinterpret_cast<const char*>(text);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(display, context);
  return renderer;
}

// A GPU that a hardware renderer could drive, usable by this process: a DRM node of the kernel
// (Mesa's drivers) or NVIDIA's device.
bool gpu_device_usable() {
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", failed)) {
    std::string name = entry.path().filename().string();
    if ((name.starts_with("renderD") || name.starts_with("card")) && access(entry.path().c_str(), R_OK | W_OK) == 0)
      return true;
  }
  return access("/dev/nvidiactl", R_OK | W_OK) == 0;
}

}  // namespace

GlRenderer egl_renderer(GdkDisplay* gdk_display) {
  EGLDisplay display = gdk_display ? platform_display(gdk_display) : EGL_NO_DISPLAY;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return GlRenderer::Software;
  // The display stays initialized: the engine opens the same one and finds the driver loaded.
  // Mesa names its driver without a context, which on llvmpipe alone would cost more than this.
  if (has_extension(display, "EGL_MESA_query_driver")) {
    using DriverName = const char* (*)(EGLDisplay);
    if (auto driver_name = reinterpret_cast<DriverName>(eglGetProcAddress("eglGetDisplayDriverName"))) {
      const char* driver = driver_name(display);
      // zink translates to Vulkan, whose device may be a software one: its renderer says which.
      if (driver && names_software_renderer(driver)) return GlRenderer::Software;
      if (driver && std::string_view(driver) != "zink") return GlRenderer::Hardware;
    }
  }
  return names_software_renderer(renderer_through_a_context(display)) ? GlRenderer::Software : GlRenderer::Hardware;
}

bool names_software_renderer(std::string_view name) {
  std::string lower(name);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (std::string_view software : {"llvmpipe", "softpipe", "swrast"})
    if (lower.find(software) != std::string::npos) return true;
  return false;
}

GlRenderer gl_renderer() {
  static const GlRenderer renderer =
      gpu_device_usable() ? egl_renderer(gdk_display_get_default()) : GlRenderer::Software;
  return renderer;
}

void apply_gl_policy(WebKitSettings* settings) {
  if (gl_renderer() == GlRenderer::Software)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace zek::window_shell

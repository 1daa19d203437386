#pragma once
// Whether GL draws in software on this machine, and the engine's drawing policy that follows.
//
// The engine composites pages through GL. On a software rasterizer (Mesa's llvmpipe under Xvfb,
// in virtual machines, on machines without a GPU driver) the first composited frame of a page
// costs 150-250 ms, an empty shader cache another half second, and the web process 120 MiB
// more; drawing without compositing (hardware-acceleration policy NEVER) takes 13-17 ms. With
// a hardware renderer compositing is cheap and web views keep the engine's default.

#include <gdk/gdk.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace zek::window_shell {

enum class GlRenderer { Hardware, Software };

// A driver or renderer name of a software rasterizer: llvmpipe, softpipe or swrast (Mesa's
// "kms_swrast" too), in any case.
bool names_software_renderer(std::string_view name);

// What EGL on the display renders with, asked of its driver, which this loads; software when EGL
// does not work there. Main thread.
GlRenderer egl_renderer(GdkDisplay* display);

// What GL renders with in this process: software at once without a GPU device that the process
// may use (loading a driver only to hear "llvmpipe" costs over 300 ms of CPU), else what EGL on
// the default display says. Found on the first call (on the main thread), then remembered.
GlRenderer gl_renderer();

// NEVER on a software renderer; the engine's default otherwise.
void apply_gl_policy(WebKitSettings* settings);

}  // namespace zek::window_shell

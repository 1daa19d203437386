#pragma once
// The main window's size from the primary monitor: 92 % of the screen in logical pixels, kept
// between 960 x 640 and 1280 x 840.

#include <cstdint>
#include <string>

namespace zek::shell {

inline constexpr double kScreenShare = 0.92;
inline constexpr double kMinWindowWidth = 960;
inline constexpr double kMaxWindowWidth = 1280;
inline constexpr double kMinWindowHeight = 640;
inline constexpr double kMaxWindowHeight = 840;

struct WindowSizing {
  double screen_width = 0;  // logical pixels
  double screen_height = 0;
  double window_width = 0;  // logical pixels, unrounded
  double window_height = 0;
};

// Physical size and scale factor (a positive normal number) of the monitor.
WindowSizing size_from_monitor(std::uint32_t physical_width, std::uint32_t physical_height, double scale_factor);

// "屏幕 1536x864 → 窗口 1280x794.88": every number in its shortest round-trip decimal form.
std::string size_message(const WindowSizing& sizing);

}  // namespace zek::shell

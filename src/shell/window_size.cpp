/*
 * Turns the monitor's physical size into logical pixels, derives the window size from it, and
 * formats both for a log line.
 */
#include "src/shell/window_size.hpp"

#include <algorithm>

#include "platform/json/json.hpp"

namespace zek::shell {

WindowSizing size_from_monitor(std::uint32_t physical_width, std::uint32_t physical_height, double scale_factor) {
  WindowSizing sizing;
  sizing.screen_width = static_cast<double>(physical_width) / scale_factor;
  sizing.screen_height = static_cast<double>(physical_height) / scale_factor;
  // For example, 1920x1080 at scale 1.25 gives a 1536x864 screen; 1536 * 0.92 = 1413.12 clamps to
  // 1280, and 864 * 0.92 = 794.88 stays as it is.
  sizing.window_width = std::clamp(sizing.screen_width * kScreenShare, kMinWindowWidth, kMaxWindowWidth);
  sizing.window_height = std::clamp(sizing.screen_height * kScreenShare, kMinWindowHeight, kMaxWindowHeight);
  return sizing;
}

std::string size_message(const WindowSizing& sizing) {
  return "屏幕 " + json::shortest(sizing.screen_width) + "x" + json::shortest(sizing.screen_height) + " → 窗口 " +
         json::shortest(sizing.window_width) + "x" + json::shortest(sizing.window_height);
}

}  // namespace zek::shell

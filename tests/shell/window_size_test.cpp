// The size rule and its line, digit for digit.
#include <gtest/gtest.h>

#include "src/config/log.hpp"
#include "src/shell/window_size.hpp"

namespace zek::shell {
namespace {

// The log line shows the screen in scaled units, width and height divided by the scale: 1920x1080
// at 1.25 gives 1536x864.
struct SizeCase {
  std::uint32_t width;
  std::uint32_t height;
  double scale;
  const char* line;
  // The window sizes are compared with exact double equality, so expected values carry every
  // digit, such as 706.5600000000001.
  double window_width;
  double window_height;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.width << "x" << c.height << "@" << c.scale; }

// The rows include the extremes: a 0x0 screen gives a 960x640 window, and a 4294967295 square
// gives the 1280x840 window.
const SizeCase kSizeCases[] = {
    {1920, 1080, 1.25, "[zek-desktop] 屏幕 1536x864 → 窗口 1280x794.88\n", 1280, 794.88},
    {1920, 1080, 1, "[zek-desktop] 屏幕 1920x1080 → 窗口 1280x840\n", 1280, 840},
    {1366, 768, 1, "[zek-desktop] 屏幕 1366x768 → 窗口 1256.72x706.5600000000001\n", 1256.72, 706.5600000000001},
    {1280, 720, 1, "[zek-desktop] 屏幕 1280x720 → 窗口 1177.6000000000001x662.4\n", 1177.6000000000001, 662.4},
    {1024, 768, 1, "[zek-desktop] 屏幕 1024x768 → 窗口 960x706.5600000000001\n", 960, 706.5600000000001},
    {2560, 1440, 1.5, "[zek-desktop] 屏幕 1706.6666666666667x960 → 窗口 1280x840\n", 1280, 840},
    {2560, 1600, 2, "[zek-desktop] 屏幕 1280x800 → 窗口 1177.6000000000001x736\n", 1177.6000000000001, 736},
    {0, 0, 1, "[zek-desktop] 屏幕 0x0 → 窗口 960x640\n", 960, 640},
    {4294967295u, 4294967295u, 1, "[zek-desktop] 屏幕 4294967295x4294967295 → 窗口 1280x840\n", 1280, 840},
};

class SizeRule : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeRule, GivesTheWorkedExamples) {
  const SizeCase& c = GetParam();
  const WindowSizing sizing = size_from_monitor(c.width, c.height, c.scale);
  // log_text renders the message exactly as it would be written, including the prefix and the
  // final newline.
  EXPECT_EQ(config::log_text(size_message(sizing)), c.line);
  EXPECT_EQ(sizing.window_width, c.window_width);
  EXPECT_EQ(sizing.window_height, c.window_height);
}

// With no name generator, the instances are numbered in table order.
INSTANTIATE_TEST_SUITE_P(Monitors, SizeRule, ::testing::ValuesIn(kSizeCases));

}  // namespace
}  // namespace zek::shell

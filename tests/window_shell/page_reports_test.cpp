// How many lines a page can put on standard error, step by step on a clock of the test's own.
#include <gtest/gtest.h>

#include "platform/window_shell/page_reports.hpp"

namespace zek::window_shell {
namespace {

using namespace std::chrono_literals;
using Kind = PageReportKind;

// One hour past the clock's epoch, so that every offset the tests add, from 0 ms to 2 h, is a
// later time point.
const auto kStart = PageReports::Clock::time_point{} + 1h;
const std::string kNotice =
    "leaving out further lines about page messages that are not well-formed calls from the web view `main`; "
    "their number follows at most once every 60 s\n";

// Reports a MalformedMessage with the text "line" for the web view `main` at kStart plus at. It
// returns what would be printed, or "" when the line is left out.
std::string malformed(PageReports& reports, std::chrono::milliseconds at) {
  return page_report_text(reports, Kind::MalformedMessage, "line", "main", kStart + at);
}

// Worked count: 1000 lines at 20 ms, one at 10 ms + interval − 1 ms, and the one at exactly 10 ms
// + interval make 1002. The interval is measured from the notice at 10 ms.
TEST(PageReports, TheFirstFewInFullThenANoticeThenACountAtMostOncePerInterval) {
  PageReports reports;
  for (unsigned i = 0; i < kPageReportsInFull; ++i) EXPECT_EQ(malformed(reports, 1ms * i), "line\n") << i;
  EXPECT_EQ(malformed(reports, 10ms), kNotice);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(malformed(reports, 20ms), "") << i;
  // One millisecond short of the interval is still silent.
  EXPECT_EQ(malformed(reports, 10ms + kLeftOutCountInterval - 1ms), "");
  // The count includes the line that brings it.
  EXPECT_EQ(malformed(reports, 10ms + kLeftOutCountInterval),
            "left out 1002 lines about page messages that are not well-formed calls from the web view `main`\n");
  // The interval starts again from the count just printed, so the very next line is silent.
  EXPECT_EQ(malformed(reports, 10ms + kLeftOutCountInterval + 1ms), "");
  // A line long after counts those left out since the last count, itself included.
  EXPECT_EQ(malformed(reports, 1h),
            "left out 2 lines about page messages that are not well-formed calls from the web view `main`\n");
  // At 1 h the count is 2: the silent line just after the previous count, plus this one. At 2 h
  // only the line itself is counted, and the text becomes singular.
  EXPECT_EQ(malformed(reports, 2h),
            "left out 1 line about page messages that are not well-formed calls from the web view `main`\n");
}

// main and panel are separate PageReports objects, and main's budget is used up before panel is
// tried.
TEST(PageReports, EachKindAndEachWebViewHasItsOwn) {
  PageReports main, panel;
  // kPageReportsInFull + 1 calls: the lines in full and then the notice.
  for (unsigned i = 0; i <= kPageReportsInFull; ++i) malformed(main, 0ms);
  EXPECT_EQ(malformed(main, 0ms), "");
  EXPECT_EQ(malformed(panel, 0ms), "line\n");
  const struct {
    Kind kind;
    const char* about;
  } kinds[] = {
      {Kind::OverlongMessage, "page messages dropped for their length"},
      {Kind::WrongKey, "page calls whose key does not match"},
      {Kind::FailedDownload, "failed downloads"},
  };
  // Every other kind starts its own full budget within main, even after MalformedMessage is used
  // up. Its notice names the web view passed in, `zek-panel`.
  for (const auto& [kind, about] : kinds) {
    for (unsigned i = 0; i < kPageReportsInFull; ++i)
      EXPECT_EQ(page_report_text(main, kind, "other", "zek-panel", kStart), "other\n") << about;
    EXPECT_EQ(page_report_text(main, kind, "other", "zek-panel", kStart),
              "leaving out further lines about " + std::string(about) +
                  " from the web view `zek-panel`; their number follows at most once every 60 s\n");
  }
}

}  // namespace
}  // namespace zek::window_shell

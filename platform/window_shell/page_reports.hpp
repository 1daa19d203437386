#pragma once
// Lines on standard error that a page can cause: a message that is no call, a failed download.
// A page that keeps causing them must not fill the disk behind standard error (the journal, a
// session log), so each web view writes the first few of each kind in full and then counts the
// rest, in one line at most once per interval.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zek::window_shell {

struct WebViewState;

enum class PageReportKind { MalformedMessage, OverlongMessage, WrongKey, FailedDownload };
inline constexpr std::size_t kPageReportKinds = 4;

// Lines of one kind written in full per web view, and how often at most the rest are counted.
inline constexpr unsigned kPageReportsInFull = 5;
inline constexpr std::chrono::seconds kLeftOutCountInterval{60};

// One web view's reports, on the monotonic clock.
struct PageReports {
  using Clock = std::chrono::steady_clock;
  struct OfKind {
    unsigned written = 0;
    std::uint64_t left_out = 0;      // since the last line written of the kind
    Clock::time_point last_written;  // that line's time
  };
  std::array<OfKind, kPageReportKinds> kinds{};
};

// What to write for one more line of the kind at `now` (empty: nothing). The first lines of a
// kind are written as they are; the first one left out says so; after that a line that comes at
// least the interval after the last one written counts those left out in between.
std::string page_report_text(PageReports& reports, PageReportKind kind, std::string_view line,
                             std::string_view webview_label, PageReports::Clock::time_point now);

// Writes what page_report_text gives, now, to standard error.
void report_from_page(WebViewState& webview, PageReportKind kind, std::string_view line);

}  // namespace zek::window_shell

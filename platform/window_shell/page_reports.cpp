/*
 * Throttles page-caused lines per web view and kind. page_report_text keeps the counts in the web
 * view's PageReports and decides the text, and report_from_page supplies the clock and writes the
 * text.
 */
#include "platform/window_shell/page_reports.hpp"

#include <cstdio>

#include "platform/window_shell/app_state.hpp"

namespace zek::window_shell {
namespace {

// What the lines of a kind are about, in the lines that stand for them.
std::string_view subject(PageReportKind kind) {
  switch (kind) {
    case PageReportKind::MalformedMessage: return "page messages that are not well-formed calls";
    case PageReportKind::OverlongMessage: return "page messages dropped for their length";
    case PageReportKind::WrongKey: return "page calls whose key does not match";
    case PageReportKind::FailedDownload: return "failed downloads";
  }
  // Reached only for a value outside the enumerators.
  return "page messages";
}

std::string about(PageReportKind kind, std::string_view webview_label) {
  return " about " + std::string(subject(kind)) + " from the web view `" + std::string(webview_label) + "`";
}

}  // namespace

std::string page_report_text(PageReports& reports, PageReportKind kind, std::string_view line,
                             std::string_view webview_label, PageReports::Clock::time_point now) {
  auto& of_kind = reports.kinds[static_cast<std::size_t>(kind)];
  if (of_kind.written < kPageReportsInFull) {
    ++of_kind.written;
    of_kind.last_written = now;
    return std::string(line) + "\n";
  }
  // With five in full, calls one to five are written. The sixth announces the cut and makes
  // written six, and from the seventh on, lines are only counted.
  if (of_kind.written == kPageReportsInFull) {
    ++of_kind.written;
    of_kind.last_written = now;
    return "leaving out further lines" + about(kind, webview_label) + "; their number follows at most once every " +
           std::to_string(kLeftOutCountInterval.count()) + " s\n";
  }
  ++of_kind.left_out;
  // The first count comes at least a minute after the announcement, since the announcement also
  // set last_written. Inside the interval the count grows and nothing is written.
  if (now - of_kind.last_written < kLeftOutCountInterval) return {};
  std::string text = "left out " + std::to_string(of_kind.left_out) + (of_kind.left_out == 1 ? " line" : " lines") +
                     about(kind, webview_label) + "\n";
  of_kind.left_out = 0;
  of_kind.last_written = now;
  return text;
}

void report_from_page(WebViewState& webview, PageReportKind kind, std::string_view line) {
  std::string text = page_report_text(webview.page_reports, kind, line, webview.label, PageReports::Clock::now());
  if (!text.empty()) std::fputs(text.c_str(), stderr);
}

}  // namespace zek::window_shell

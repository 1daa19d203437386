// The silent check in a real application: its one line per outcome, its result, the event that a
// subscribed page receives, and the update thread's loop with an injected sleep.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/update_component/component.hpp"
#include "src/updates/periodic_thread.hpp"
#include "src/updates/update_check.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/release_manifest.hpp"
#include "tests/window_shell/shell_test_support.hpp"

namespace zek::updates {
namespace {

using namespace std::chrono_literals;
using testing::HttpRequest;
using testing::HttpResponse;
using testing::LoopbackHttpServer;
using testing::manifest;

// A release server whose next answers the test sets.
class ReleaseServer {
 public:
  // Answers 204 with no body until the test sets answers. The lock is shared with answer(), which
  // the test calls between checks.
  ReleaseServer()
      : server_([this](const HttpRequest&) {
          std::lock_guard guard(lock_);
          if (answers_.empty()) return HttpResponse{204, {}, ""};
          HttpResponse next = answers_.front();
          // Every answer except the last is used once; the last repeats for all later requests.
          // E.g. {404, 200} gives 404, then 200 every time after.
          if (answers_.size() > 1) answers_.erase(answers_.begin());
          return next;
        }) {}

  // The answers in turn; the last one stays.
  void answer(std::vector<HttpResponse> answers) {
    std::lock_guard guard(lock_);
    answers_ = std::move(answers);
  }
  std::string endpoint() const { return server_.base_url() + "/releases/latest.json"; }
  const LoopbackHttpServer& server() const { return server_; }

 private:
  std::mutex lock_;
  std::vector<HttpResponse> answers_;
  // Declared last, so it is built after lock_ and answers_, which its handler uses, and destroyed
  // before them.
  LoopbackHttpServer server_;
};

class UpdateCheckTest : public testing::ShellTest {
 protected:
  // An application with the update component, whose settings name these endpoints, and a local
  // page that may subscribe to events.
  window_shell::AppHandle app_with(std::vector<std::string> endpoints) {
    testing::ContextOptions options;
    // The local page may call plugin:event|listen, which subscribed_page needs.
    options.grants.allowed_commands["plugin:event|listen"] = {testing::grant_everywhere(window_shell::GrantEntry::Origin::Local)};
    auto context = testing::make_context(std::move(options));
    context.config.plugins["updater"] = {
        {"endpoints", endpoints}, {"pubkey", "a2V5"}, {"dangerousInsecureTransportProtocol", true}};
    std::vector<window_shell::Component> components;
    components.push_back(update_component::make_component());
    return build_with(std::move(context), nullptr, std::move(components));
  }

  // The page records every "zek:update-available" it receives.
  window_shell::WebView subscribed_page() {
    auto page = main_webview(open_window("main", testing::app_path("index.html")));
    if (!testing::wait_for_page(page, "zek://localhost/")) throw std::runtime_error("the local page did not load");
    // Listens through the handler that transformCallback gives, and appends each received payload
    // to window.seen for later reads.
    auto subscribed = testing::run_in(page, R"(
      window.seen = [];
      const handler = window.__ZEK_BRIDGE__.transformCallback((event) => window.seen.push(event.payload));
      await window.__ZEK_BRIDGE__.invoke('plugin:event|listen', {event: 'zek:update-available', handler});
      return true;)");
    if (subscribed != json::Value(true)) throw std::runtime_error("the page could not subscribe");
    return page;
  }

  // Runs one check from this plain thread; gives its result and what it wrote to standard output.
  std::pair<UpdateCheckResult, std::string> check(const window_shell::AppHandle& app) {
    ::testing::internal::CaptureStdout();
    // block_on_completion keeps this thread waiting until run_update_check calls done, so the
    // stdout capture covers exactly one check.
    auto result = runtime::block_on_completion<UpdateCheckResult>(
        [&](runtime::Completion<UpdateCheckResult> done) { run_update_check(app, std::move(done)); });
    return {std::move(result), ::testing::internal::GetCapturedStdout()};
  }
};

// Turns a result into one string: the status text on success, or "error: " followed by the
// message.
std::string describe(const UpdateCheckResult& result) { return result ? *result : "error: " + result.error(); }

TEST_F(UpdateCheckTest, WritesOneLinePerOutcomeAndAnswersItsResult) {
  ReleaseServer releases;
  auto app = app_with({releases.endpoint()});
  struct Case {
    HttpResponse answer;
    std::string result;
    std::string output;
  } cases[] = {
      {{204, {}, ""}, "current", "[zek-desktop] 已是最新版本\n"},
      {HttpResponse::json(manifest("0.2.0")), "current", "[zek-desktop] 已是最新版本\n"},
      {HttpResponse::json(manifest("v0.3.0")), "available", "[zek-desktop] 发现新版本 0.3.0\n"},
      {{404, {}, ""}, "error: Could not fetch a valid release JSON from the remote",
       "[zek-desktop] 检查更新失败: Could not fetch a valid release JSON from the remote\n"},
      {{500, {}, ""}, "error: Could not fetch a valid release JSON from the remote",
       "[zek-desktop] 检查更新失败: Could not fetch a valid release JSON from the remote\n"},
      {HttpResponse::json("{}"), "error: missing field `version`", "[zek-desktop] 检查更新失败: missing field `version`\n"},
      {HttpResponse::json("not json"), "error: error decoding response body for url (" + releases.endpoint() + ")",
       "[zek-desktop] 检查更新失败: error decoding response body for url (" + releases.endpoint() + ")\n"},
  };
  for (const auto& c : cases) {
    // A single answer repeats for every request, so each case needs only one.
    releases.answer({c.answer});
    auto [result, output] = check(app);
    EXPECT_EQ(describe(result), c.result) << c.answer.body;
    EXPECT_EQ(output, c.output) << c.answer.body;
  }
}

TEST_F(UpdateCheckTest, ANewerReleaseIsEmittedToTheWholeApplicationAtEveryCheck) {
  ReleaseServer releases;
  auto app = app_with({releases.endpoint()});
  auto page = subscribed_page();
  // Two different manifests are served, the first with notes. The payload below shows the leading
  // "v" dropped from the version and empty notes for the second.
  releases.answer({HttpResponse::json(manifest("v0.3.0", "修复了若干问题")), HttpResponse::json(manifest("0.3.0"))});
  for (int i = 0; i < 2; ++i) {
    auto [result, output] = check(app);
    EXPECT_EQ(describe(result), "available");
    EXPECT_EQ(output, "[zek-desktop] 发现新版本 0.3.0\n");
  }
  // Events reach the page asynchronously, so the test polls until both have arrived.
  ASSERT_TRUE(testing::spin_until([&] { return testing::run_in(page, "return window.seen.length;") == json::Value(2); }));
  EXPECT_EQ(testing::run_in(page, "return window.seen;"),
            json::Value::parse(R"([{"current":"0.2.0","notes":"修复了若干问题","version":"0.3.0"},
                                   {"current":"0.2.0","notes":"","version":"0.3.0"}])"));

  // No event for a check that finds nothing newer.
  releases.answer({{204, {}, ""}});
  EXPECT_EQ(describe(check(app).first), "current");
  // An event that must not come can only be shown absent after some waiting.
  testing::spin_for(200ms);
  EXPECT_EQ(testing::run_in(page, "return window.seen.length;"), json::Value(2));
}

TEST(UpdateAvailablePayload, IsCompactInItsOrder) {
  // Keys come out as current, notes, version with no spaces, and newlines and quotes in the notes
  // are escaped.
  EXPECT_EQ(update_available_payload("0.2.0", "", "0.3.0").dump(), R"({"current":"0.2.0","notes":"","version":"0.3.0"})");
  EXPECT_EQ(update_available_payload("0.2.0", "第一行\n\"二\"", "1.0.0-rc.1").dump(),
            R"({"current":"0.2.0","notes":"第一行\n\"二\"","version":"1.0.0-rc.1"})");
}

TEST_F(UpdateCheckTest, AComponentThatCannotBeBuiltWritesNothing) {
  // With no endpoints the component cannot be built; the check returns that error and prints no
  // line.
  auto app = app_with({});
  auto [result, output] = check(app);
  EXPECT_EQ(describe(result), "error: Updater does not have any endpoints set.");
  EXPECT_EQ(output, "");
}

TEST_F(UpdateCheckTest, AnUnreachableServerIsOneFailureLine) {
  // A loopback URL with nothing listening, so the request cannot connect.
  const std::string endpoint = testing::closed_loopback_url("/releases/latest.json");
  auto app = app_with({endpoint});
  auto [result, output] = check(app);
  EXPECT_EQ(describe(result), "error: error sending request for url (" + endpoint + ")");
  EXPECT_EQ(output, "[zek-desktop] 检查更新失败: error sending request for url (" + endpoint + ")\n");
}

// ---- the update thread ----

// Ends the loop in the tests; no check ever throws it.
struct EnoughCycles {};

TEST_F(UpdateCheckTest, TheLoopSleepsFirstThenChecksOncePerCycle) {
  ReleaseServer releases;
  // One answer per cycle: a failure, then a newer release, then nothing newer, the last repeating
  // for any later request.
  releases.answer({{404, {}, ""}, HttpResponse::json(manifest("v0.3.0")), {204, {}, ""}});
  auto app = app_with({releases.endpoint()});

  // What the server had seen by each sleep: the check before a sleep has ended when it begins.
  std::vector<std::pair<std::chrono::seconds, std::size_t>> sleeps;
  PeriodicParts parts;
  // Records each duration with the number of requests the server has seen so far, and throws on
  // the fourth call to end the loop.
  parts.sleep = [&](std::chrono::seconds duration) {
    sleeps.emplace_back(duration, releases.server().requests().size());
    if (sleeps.size() == 4) throw EnoughCycles{};
  };
  ::testing::internal::CaptureStdout();
  std::thread update_thread([&] {
    try {
      run_periodic_updates(app, parts);
    } catch (const EnoughCycles&) {
    }
  });
  update_thread.join();
  const std::string output = ::testing::internal::GetCapturedStdout();

  // The interval must be four hours, and every sleep must get it.
  const std::chrono::seconds interval(UPDATE_CHECK_INTERVAL_SECS);
  EXPECT_EQ(interval, std::chrono::hours(4));
  EXPECT_EQ(sleeps, (std::vector<std::pair<std::chrono::seconds, std::size_t>>{
                        {interval, 0}, {interval, 1}, {interval, 2}, {interval, 3}}))
      << "nothing before the first sleep, one request per cycle, a full sleep after a failed check";
  EXPECT_EQ(output,
            "[zek-desktop] 检查更新失败: Could not fetch a valid release JSON from the remote\n"
            "[zek-desktop] 发现新版本 0.3.0\n"
            "[zek-desktop] 已是最新版本\n");
}

TEST_F(UpdateCheckTest, AFailureThatEscapesACheckEndsTheUpdateThreadOnly) {
  auto app = app_with({});
  int sleeps = 0;
  PeriodicParts parts;
  parts.sleep = [&](std::chrono::seconds) { ++sleeps; };
  // The check throws instead of returning a result. The thread must end after one sleep with a
  // report on stderr, as asserted below.
  parts.check = [](window_shell::AppHandle) { throw std::runtime_error("the check broke"); };

  ::testing::internal::CaptureStderr();
  // Joined at once. Reaching the next line shows the exception stayed inside
  // periodic_update_thread, since an exception leaving a std::thread would end the process.
  std::thread([&] { periodic_update_thread(app, parts); }).join();
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(sleeps, 1) << "the thread ended at its first check";
  EXPECT_TRUE(report.starts_with("thread '<unnamed>' panicked at ")) << report;
  EXPECT_NE(report.find("periodic_thread.cpp:"), std::string::npos) << report;
  // The report takes the form of a thread name, a source location, a colon and newline, and then
  // the exception's message.
  EXPECT_TRUE(report.ends_with(":\nthe check broke\n")) << report;

  // The application goes on: a check from elsewhere still runs.
  EXPECT_EQ(describe(check(app).first), "error: Updater does not have any endpoints set.");
}

TEST_F(UpdateCheckTest, BlockOnUpdateCheckIsRefusedOnAWorker) {
  auto app = app_with({});
  std::string outcome;
  // The lambda runs on a runtime worker. There, block_on_update_check must throw logic_error
  // rather than block the worker.
  runtime::spawn([&] {
    try {
      block_on_update_check(app);
      outcome = "ran";
    } catch (const std::logic_error&) {
      outcome = "refused";
    }
  }).join();
  EXPECT_EQ(outcome, "refused");
}

}  // namespace
}  // namespace zek::updates

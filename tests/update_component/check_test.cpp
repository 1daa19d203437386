// Whole checks against loopback servers: what is sent, how each answer reads, endpoints in turn,
// the stall bound, and hanging checks that hold no worker of the run time.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/update_component/check.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/release_manifest.hpp"

namespace zek::update_component {
namespace {

using namespace std::chrono_literals;
using testing::HttpRequest;
using testing::manifest;
using testing::HttpResponse;
using testing::LoopbackHttpServer;

// The path of the silent server's endpoint and of the unreachable one; neither ever yields a
// manifest.
constexpr const char* kPath = "/releases/latest.json";

Updater updater_for(const std::vector<std::string>& endpoints) {
  UpdaterSettings settings;
  for (const auto& endpoint : endpoints) settings.endpoints.push_back(*url::parse(endpoint));
  // The current version 0.2.0 is what the manifests compare against and what the user agent
  // carries; each endpoint must parse as a URL, since the parse result is dereferenced.
  auto updater = build_update_component(
      settings, {*semver::parse("0.2.0"), "Marlowbay 晴川", "linux", "x86_64", BundleType::Unknown});
  if (!updater) throw std::runtime_error(updater.error());
  return std::move(*updater);
}

CheckOutcome check(Updater updater) {
  // Blocks the calling thread until check_for_release hands its outcome to the completion.
  return runtime::block_on_completion<CheckOutcome>(
      [&](runtime::Completion<CheckOutcome> done) { check_for_release(std::move(updater), std::move(done)); });
}

// One server, a path per kind of answer.
HttpResponse release_server(const HttpRequest& request) {
  const std::string& path = request.target;
  if (path == "/204") return {204, {}, ""};
  if (path == "/404") return {404, {}, "no release here"};
  // A valid manifest of a newer version under status 500 still reads as an error, so the status is
  // judged before the body.
  if (path == "/500") return {500, {}, "{\"version\":\"9.9.9\"}"};
  if (path == "/garbage") return HttpResponse::json("<html>garbage</html>");
  if (path == "/empty-object") return HttpResponse::json("{}");
  // Same version as the updater, so no release; /newer carries a leading v that the outcome shows
  // stripped.
  if (path == "/current") return HttpResponse::json(manifest("0.2.0"));
  if (path == "/newer") return HttpResponse::json(manifest("v0.3.0", "修复了若干问题"));
  if (path == "/newer-without-notes") return HttpResponse::json(manifest("v0.3.0"));
  if (path == "/at-bound") {
    std::string body = manifest("v0.3.0");
    // Spaces pad the body to exactly kManifestMaxBytes, which is accepted; /beyond-bound adds that
    // many spaces again and is refused.
    return HttpResponse::json(body + std::string(kManifestMaxBytes - body.size(), ' '));
  }
  if (path == "/beyond-bound") return HttpResponse::json(manifest("v0.3.0") + std::string(kManifestMaxBytes, ' '));
  // Arrays nested 100 000 deep, which the check reports as a decoding error.
  if (path == "/deep") return HttpResponse::json(std::string(100'000, '[') + std::string(100'000, ']'));
  if (path == "/redirect-loop") return HttpResponse::redirect(302, "/redirect-loop");
  // A redirect away from HTTP is expected to fail as a redirect error, just like the loop.
  if (path == "/redirect-to-file") return HttpResponse::redirect(302, "file:///etc/passwd");
  if (path == "/redirect-to-newer") return HttpResponse::redirect(301, "/newer");
  return {404, {}, ""};
}

std::string describe(const CheckOutcome& outcome) {
  if (!outcome) return "error: " + outcome.error();
  // Flattens the outcome: an error with its message, an available release with its version, or
  // none.
  return *outcome ? "available " + (*outcome)->version : "no newer release";
}

TEST(CheckForRelease, EachAnswerOfTheServerReadsAsItsOutcome) {
  LoopbackHttpServer server(release_server);
  const std::string base = server.base_url();
  struct Case {
    std::string path;
    std::string outcome;
  } cases[] = {
      {"/204", "no newer release"},
      {"/404", "error: Could not fetch a valid release JSON from the remote"},
      {"/500", "error: Could not fetch a valid release JSON from the remote"},
      {"/garbage", "error: error decoding response body for url (" + base + "/garbage)"},
      {"/empty-object", "error: missing field `version`"},
      {"/current", "no newer release"},
      {"/newer", "available 0.3.0"},
      {"/redirect-to-newer", "available 0.3.0"},
      {"/at-bound", "available 0.3.0"},
      {"/beyond-bound", "error: error decoding response body for url (" + base + "/beyond-bound)"},
      {"/deep", "error: error decoding response body for url (" + base + "/deep)"},
      {"/redirect-loop", "error: error following redirect for url (" + base + "/redirect-loop)"},
      {"/redirect-to-file", "error: error following redirect for url (" + base + "/redirect-to-file)"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(check(updater_for({base + c.path}))), c.outcome) << c.path;

  // Every request of the checks went to the loopback server, each with the check's headers.
  auto requests = server.requests();
  // At least one request per case, more where redirects are followed: /redirect-to-newer costs two
  // and /redirect-loop several.
  ASSERT_GE(requests.size(), std::size(cases));
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.headers.at("host"), "127.0.0.1:" + std::to_string(server.port())) << request.target;
    EXPECT_EQ(request.headers.at("accept"), "application/json") << request.target;
    EXPECT_EQ(request.headers.at("user-agent"), "zek-updater/0.2.0") << request.target;
  }
}

TEST(CheckForRelease, ANewerReleaseCarriesItsNotesOrNone) {
  LoopbackHttpServer server(release_server);
  auto with_notes = check(updater_for({server.base_url() + "/newer"}));
  ASSERT_TRUE(with_notes && *with_notes) << describe(with_notes);
  EXPECT_EQ((*with_notes)->version, "0.3.0");
  EXPECT_EQ((*with_notes)->current_version, "0.2.0");
  EXPECT_EQ((*with_notes)->notes, "修复了若干问题");
  EXPECT_EQ((*with_notes)->download_url.href(), "http://127.0.0.1/zek.deb");
  EXPECT_EQ((*with_notes)->signature, "c2ln");
  EXPECT_EQ((*with_notes)->manifest, json::Value::parse(manifest("v0.3.0", "修复了若干问题")));

  auto without_notes = check(updater_for({server.base_url() + "/newer-without-notes"}));
  ASSERT_TRUE(without_notes && *without_notes) << describe(without_notes);
  EXPECT_FALSE((*without_notes)->notes);
}

TEST(CheckForRelease, AnAcceptAmongTheExtraHeadersIsSentInstead) {
  LoopbackHttpServer server(release_server);
  auto updater = updater_for({server.base_url() + "/current"});
  // The mixed-case name shows the extra Accept replaces the default whatever its case; the
  // server's map is looked up in lower case.
  updater.headers = {{"aCCept", "application/vnd.zek+json"}, {"X-Channel", "stable"}};
  ASSERT_TRUE(check(std::move(updater)));
  auto requests = server.requests();
  // Exactly one request: a single endpoint and a success leave nothing to ask again.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].headers.at("accept"), "application/vnd.zek+json");
  EXPECT_EQ(requests[0].headers.at("x-channel"), "stable");
}

TEST(CheckForRelease, AsksTheEndpointsInTurnUntilOneGivesAManifest) {
  LoopbackHttpServer server(release_server);
  const std::string base = server.base_url();
  const std::string unreachable = testing::closed_loopback_url(kPath);
  const std::string sending_error = "error: error sending request for url (" + unreachable + ")";
  struct Case {
    std::vector<std::string> paths;  // a path of the server, or "-" for the unreachable endpoint
    std::string outcome;
    std::vector<std::string> asked;
  } cases[] = {
      {{"/404", "/newer"}, "available 0.3.0", {"/404", "/newer"}},
      {{"-", "/204"}, "no newer release", {"/204"}},
      {{"-", "/404"}, sending_error, {"/404"}},
      {{"/empty-object", "-"}, sending_error, {"/empty-object"}},
      {{"-", "/empty-object", "/404"}, "error: missing field `version`", {"/empty-object", "/404"}},
      {{"/empty-object", "/current"}, "no newer release", {"/empty-object", "/current"}},
      {{"/204", "/newer"}, "no newer release", {"/204"}},
      {{"/garbage", "/newer"}, "error: error decoding response body for url (" + base + "/garbage)", {"/garbage"}},
      {{"/redirect-loop", "/404"}, "error: error following redirect for url (" + base + "/redirect-loop)",
       {"/redirect-loop", "/404"}},
  };
  // Traced from the cases: a 204, a decoding error or a manifest ends the turn, while a failing
  // status, a missing field, a redirect error or an unreachable endpoint moves on. A failing
  // status never replaces an earlier error, so {"-", "/404"} still reports the sending error,
  // while in {"/empty-object", "-"} the later sending error replaces the missing field.
  for (const auto& c : cases) {
    std::vector<std::string> endpoints;
    for (const auto& path : c.paths) endpoints.push_back(path == "-" ? unreachable : base + path);
    // The server is shared by all cases, so only the requests after this count belong to the case.
    const std::size_t before = server.requests().size();
    EXPECT_EQ(describe(check(updater_for(endpoints))), c.outcome) << ::testing::PrintToString(c.paths);

    std::vector<std::string> asked;
    auto requests = server.requests();
    // Runs of /redirect-loop collapse to one entry, so the number of redirects followed does not
    // matter; the unreachable endpoint never reaches the server and so never appears.
    for (std::size_t i = before; i < requests.size(); ++i)
      if (requests[i].target != "/redirect-loop" || asked.empty() || asked.back() != "/redirect-loop")
        asked.push_back(requests[i].target);
    EXPECT_EQ(asked, c.asked) << ::testing::PrintToString(c.paths);
  }
}

TEST(CheckForRelease, AServerThatStallsEndsTheCheckAfterTheStallBound) {
  LoopbackHttpServer server([](const HttpRequest& request) {
    if (request.target == "/silent") return HttpResponse::silent();
    // Any other path gets its status and headers, then the body is held back.
    return HttpResponse{200, {}, manifest("v0.3.0"), HttpResponse::Hold::after_head};
  });
  for (std::string path : {"/silent", "/head-only"}) {
    auto updater = updater_for({server.base_url() + path});
    // The head-only answer needs time for its head to arrive, or it would stall before the status.
    updater.stall_limit = path == "/silent" ? 300ms : 2s;
    // Silence before the head fails as sending; a stall after the head fails while decoding the
    // body.
    const std::string kind = path == "/silent" ? "error sending request" : "error decoding response body";
    EXPECT_EQ(describe(check(std::move(updater))), "error: " + kind + " for url (" + server.base_url() + path + ")");
  }
}

TEST(CheckForRelease, HangingChecksHoldNoWorkerOfTheRunTime) {
  // More hanging checks than the run time has workers: had any of them held a worker while it
  // waited, the task below could not start.
  const std::size_t hanging = std::max(2u, std::thread::hardware_concurrency()) + 1;
  // Held by pointer so it can be destroyed mid-test, which ends the waiting checks.
  auto server = std::make_unique<LoopbackHttpServer>([](const HttpRequest&) { return HttpResponse::silent(); });
  const std::string endpoint = server->base_url() + kPath;

  std::mutex lock;
  std::condition_variable finished_changed;
  std::vector<std::string> finished;
  // Each started from a task, as the start-up check and page commands are.
  for (std::size_t i = 0; i < hanging; ++i)
    runtime::spawn([&] {
      // The callback may run on another thread, so finished is only touched under the lock and
      // each change is signalled.
      check_for_release(updater_for({endpoint}), [&](CheckOutcome outcome) {
        std::lock_guard guard(lock);
        finished.push_back(describe(outcome));
        finished_changed.notify_all();
      });
    });
  // Every check has sent its request before the probe task is spawned, so each is really waiting.
  ASSERT_TRUE(server->wait_for_requests(hanging, 30s));

  std::promise<void> ran;
  auto started = ran.get_future();
  runtime::spawn([&ran] { ran.set_value(); });
  // Had every worker been held, the probe could not run and this wait would end after 30 seconds.
  EXPECT_EQ(started.wait_for(30s), std::future_status::ready);
  {
    std::lock_guard guard(lock);
    // The checks must still be pending, not ended early by some other bound.
    EXPECT_TRUE(finished.empty()) << "the checks still wait for their server";
  }

  // The server goes away: every check ends with the sending failure.
  server.reset();
  std::unique_lock guard(lock);
  // The predicate is checked under the lock, so no notification between checks is lost.
  ASSERT_TRUE(finished_changed.wait_for(guard, 30s, [&] { return finished.size() == hanging; }));
  // Though each request was delivered, the ending reads as a sending failure, as for the silent
  // server above.
  for (const auto& outcome : finished) EXPECT_EQ(outcome, "error: error sending request for url (" + endpoint + ")");
}

}  // namespace
}  // namespace zek::update_component

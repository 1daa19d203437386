// The HTTP client against loopback servers: what it sends, which statuses bring a body, redirects,
// stalls, body bounds and the requests it refuses to make.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/http/http.hpp"
#include "platform/runtime/runtime.hpp"
#include "tests/support/http_server.hpp"

namespace zek::http {
namespace {

using namespace std::chrono_literals;
using testing::HttpRequest;
using testing::HttpResponse;
using testing::LoopbackHttpServer;

// Turns a text address into a request and throws invalid_argument with the parser's message when
// it cannot be parsed, so a mistyped test address stops the test instead of showing up as a
// refused request; every request carries the user agent that the server side checks later.
Request to(const std::string& address) {
  auto parsed = url::parse(address);
  if (!parsed) throw std::invalid_argument(address + ": " + parsed.error());
  return Request{.url = std::move(*parsed), .user_agent = "zek-test/1"};
}

// Makes the callback-style fetch blocking: block_on_completion returns the Result that fetch hands
// to the completion. The lambda captures the request by reference, which works because
// block_on_completion does not return before fetch has reported.
Result get(Request request) {
  return runtime::block_on_completion<Result>(
      [&](runtime::Completion<Result> done) { fetch(std::move(request), std::move(done)); });
}

TEST(Fetch, SendsItsHeadersAndReadsTheBodyOfA2xxOnAWorker) {
  LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse::json(R"({"version":"0.3.0"})"); });
  auto request = to(server.base_url() + "/releases/latest.json");
  // The empty X-Empty value checks that a header with no value is still sent rather than dropped.
  request.headers = {{"Accept", "application/json"}, {"X-Empty", ""}};
  std::atomic<bool> on_worker = false;
  auto result = runtime::block_on_completion<Result>([&](runtime::Completion<Result> done) {
    // The completion is wrapped so the test can see which thread runs it; mutable lets the
    // moved-in done be called.
    fetch(std::move(request), [&, done = std::move(done)](Result result) mutable {
      // Atomic because it is written on the thread that runs the completion and read on the test's
      // thread afterwards.
      on_worker = runtime::on_worker_thread();
      done(std::move(result));
    });
  });
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, R"({"version":"0.3.0"})");
  EXPECT_TRUE(on_worker) << "completions run on the run time, not on the loop's thread";

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& seen = requests[0];
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, "/releases/latest.json");
  // The server listens on its own port rather than 80, so Host must name the port as well.
  EXPECT_EQ(seen.headers.at("host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(seen.headers.at("accept"), "application/json");
  EXPECT_EQ(seen.headers.at("user-agent"), "zek-test/1");
  EXPECT_EQ(seen.headers.at("x-empty"), "");
  EXPECT_EQ(seen.body, "");
}

TEST(Fetch, AStatusOutside2xxComesBackAtOnceWithoutItsBody) {
  LoopbackHttpServer server([](const HttpRequest& request) {
    if (request.target == "/204") return HttpResponse{204, {}, ""};
    if (request.target == "/500") return HttpResponse{500, {}, "broken"};
    // A 303 without a Location header has nowhere to go, so it comes back as the final status
    // rather than as a redirect failure.
    if (request.target == "/303-nowhere") return HttpResponse{303, {}, "see nothing"};
    // A head and then silence: nothing but the status is waited for.
    return HttpResponse{404, {}, "not here", HttpResponse::Hold::after_head};
  });
  struct Case {
    std::string target;
    long status;
  } cases[] = {{"/204", 204}, {"/500", 500}, {"/303-nowhere", 303}, {"/404-then-silence", 404}};
  for (const auto& c : cases) {
    auto result = get(to(server.base_url() + c.target));
    ASSERT_TRUE(result) << c.target << ": " << result.error().text;
    EXPECT_EQ(result->status, c.status) << c.target;
    EXPECT_EQ(result->body, "") << c.target;
  }
}

TEST(Fetch, FollowsTenRedirectsAtMostAndToHttpOnly) {
  LoopbackHttpServer server([](const HttpRequest& request) {
    if (request.target.starts_with("/hop/")) {
      // Each "/hop/N" redirects to "/hop/N-1", with 302 for odd N and 307 for even N, until
      // "/hop/0" answers; for example, "/hop/2" gives 307 to "/hop/1", then 302 to "/hop/0".
      int left = std::stoi(request.target.substr(5));
      if (left == 0) return HttpResponse::json("\"arrived\"");
      return HttpResponse::redirect(left % 2 ? 302 : 307, "/hop/" + std::to_string(left - 1));
    }
    if (request.target == "/loop") return HttpResponse::redirect(301, "/loop");
    if (request.target == "/to-file") return HttpResponse::redirect(302, "file:///etc/passwd");
    if (request.target == "/to-ftp") return HttpResponse::redirect(308, "ftp://127.0.0.1/release");
    return HttpResponse{404, {}, ""};
  });
  // Starting at 10 takes ten redirects, the most allowed, and eleven requests (10 down to 0),
  // which is what the size check below counts.
  auto ten = get(to(server.base_url() + "/hop/10"));
  ASSERT_TRUE(ten) << ten.error().text;
  EXPECT_EQ(ten->body, "\"arrived\"");
  EXPECT_EQ(server.requests().size(), 11u);

  // "/hop/11" needs one redirect past the limit, "/loop" never ends, and the last two lead away
  // from http; all four are redirect failures.
  for (std::string target : {"/hop/11", "/loop", "/to-file", "/to-ftp"}) {
    auto refused = get(to(server.base_url() + target));
    ASSERT_FALSE(refused) << target;
    EXPECT_EQ(refused.error().kind, FailureKind::Redirect) << target;
    // The error names the address the request started from, not the address of the last hop.
    EXPECT_EQ(refused.error().text, "error following redirect for url (" + server.base_url() + target + ")");
  }
}

TEST(Fetch, OnlyTheFiveRedirectStatusesAreFollowedAndAnyOther3xxIsTheFinalStatus) {
  LoopbackHttpServer server([](const HttpRequest& request) {
    if (request.target == "/final") return HttpResponse::json("\"arrived\"");
    // The path's digits become the status, so "/307" answers 307 with a Location of "/final".
    return HttpResponse::redirect(std::stoi(request.target.substr(1)), "/final");
  });
  for (long status : {301, 302, 303, 307, 308}) {
    auto followed = get(to(server.base_url() + "/" + std::to_string(status)));
    ASSERT_TRUE(followed) << status << ": " << followed.error().text;
    EXPECT_EQ(followed->status, 200) << status;
    EXPECT_EQ(followed->body, "\"arrived\"") << status;
  }
  // These statuses carry a Location too, yet they come back as they are, without their body.
  for (long status : {300, 304, 305, 306, 399}) {
    auto final_status = get(to(server.base_url() + "/" + std::to_string(status)));
    ASSERT_TRUE(final_status) << status << ": " << final_status.error().text;
    EXPECT_EQ(final_status->status, status);
    EXPECT_EQ(final_status->body, "") << status;
  }
  // Only the five followed statuses reach "/final".
  EXPECT_EQ(server.requests_for("/final").size(), 5u);
}

TEST(Fetch, ANewConnectionForEveryRequest) {
  // The server closes every connection after its answer; a reused one would fail the next request.
  LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse::json("1"); });
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(get(to(server.base_url() + "/n"))) << i;
}

// Whether a stall fails as Send or Body depends on where the answer stood: "/silent" sends nothing
// at all, while every other path sends its head and then holds the body back.
TEST(Fetch, ASilentServerEndsTheAttemptAfterTheStallBoundByWhereItStood) {
  LoopbackHttpServer server([](const HttpRequest& request) {
    if (request.target == "/silent") return HttpResponse::silent();
    return HttpResponse{200, {}, R"({"version":"0.3.0"})", HttpResponse::Hold::after_head};
  });
  auto silent = to(server.base_url() + "/silent");
  silent.stall_limit = 300ms;
  auto before_status = get(std::move(silent));
  ASSERT_FALSE(before_status);
  EXPECT_EQ(before_status.error().kind, FailureKind::Send);
  EXPECT_EQ(before_status.error().text, "error sending request for url (" + server.base_url() + "/silent)");

  auto head_only = to(server.base_url() + "/head-only");
  // Long enough for the head to arrive on a loaded machine, or the stall would come before it.
  head_only.stall_limit = 2s;
  // Without this, the body failure would read "error reading response body", which is the text the
  // later tests expect.
  head_only.body_error = "error decoding response body";
  auto in_body = get(std::move(head_only));
  ASSERT_FALSE(in_body);
  EXPECT_EQ(in_body.error().kind, FailureKind::Body);
  EXPECT_EQ(in_body.error().text, "error decoding response body for url (" + server.base_url() + "/head-only)");
}

TEST(Fetch, TheLargestStallBoundMeansNoBound) {
  LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse::json("1"); });
  auto request = to(server.base_url() + "/n");
  // The request must still succeed. A deadline computed as now plus this value would overflow, so
  // the largest value has to mean that no stall bound applies.
  request.stall_limit = std::chrono::milliseconds::max();
  auto answered = get(std::move(request));
  ASSERT_TRUE(answered) << answered.error().text;
  EXPECT_EQ(answered->body, "1");
}

TEST(Fetch, AServerThatTricklesBelowTheMinimumRateEndsTheAttemptByWhereItStood) {
  // A byte every 200 ms: never long enough without one for the stall bound, far below the rate.
  LoopbackHttpServer server([](const HttpRequest& request) {
    if (request.target == "/head")
      return testing::trickling(HttpResponse::silent(), "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx", 200ms);
    // The head arrives at once and announces 1000 bytes, which then trickle at five bytes a
    // second; this fails as a body read error.
    return testing::trickling({200, {{"Content-Length", "1000"}}, "", HttpResponse::Hold::after_head},
                              std::string(1000, 'x'), 200ms);
  });
  const std::pair<std::string, std::string> cases[] = {{"/head", "error sending request"},
                                                       {"/body", "error reading response body"}};
  for (const auto& [target, kind] : cases) {
    auto request = to(server.base_url() + target);
    request.minimum_rate_window = 1s;
    auto slow = get(std::move(request));
    ASSERT_FALSE(slow) << target;
    EXPECT_EQ(slow.error().text, kind + " for url (" + server.base_url() + target + ")");
  }
}

TEST(Fetch, NoServerIsASendingFailure) {
  // A refused connection counts as Send, just like a stall before the status.
  const std::string address = testing::closed_loopback_url("/releases/latest.json");
  auto refused = get(to(address));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, FailureKind::Send);
  EXPECT_EQ(refused.error().text, "error sending request for url (" + address + ")");
}

TEST(Fetch, ABodyBeyondItsBoundOrCutOffIsABodyFailure) {
  LoopbackHttpServer server([](const HttpRequest& request) {
    // The head announces 100 bytes but only the five of "short" arrive before the connection
    // closes.
    if (request.target == "/cut") return HttpResponse{200, {{"Content-Length", "100"}}, "short"};
    return HttpResponse::json(std::string(request.target == "/eleven" ? 11 : 10, '7'));
  });
  auto bounded = [&](const std::string& target) {
    auto request = to(server.base_url() + target);
    // The bound is inclusive: ten bytes pass and eleven fail.
    request.max_body_size = 10;
    return get(std::move(request));
  };
  auto at_bound = bounded("/ten");
  ASSERT_TRUE(at_bound) << at_bound.error().text;
  EXPECT_EQ(at_bound->body, "7777777777");
  for (std::string target : {"/eleven", "/cut"}) {
    auto failed = bounded(target);
    ASSERT_FALSE(failed) << target;
    EXPECT_EQ(failed.error().kind, FailureKind::Body) << target;
    EXPECT_EQ(failed.error().text, "error reading response body for url (" + server.base_url() + target + ")");
  }
}

TEST(Fetch, ABodySinkTakesTheBodyInPlaceOfTheResponseAndCanEndIt) {
  const std::string body(100000, 'b');
  LoopbackHttpServer server([&](const HttpRequest& request) {
    if (request.target != "/announced-too-long") return HttpResponse{200, {}, body};
    // Announced beyond the bound, then as much as the client takes.
    HttpResponse endless{200, {{"Content-Length", "2147483648"}}, ""};
    endless.more = [] { return std::string(1 << 16, 'e'); };
    return endless;
  });
  std::string taken;
  auto sunk = [&](const std::string& target, std::size_t stop_after) {
    auto request = to(server.base_url() + target);
    request.max_body_size = 1 << 20;
    // Returning false ends the transfer as a body failure. With stop_after 1, the first chunk
    // already makes taken.size() reach 1, so the sink refuses at once.
    request.body_sink = [&, stop_after](std::string_view bytes) {
      taken.append(bytes);
      return taken.size() < stop_after;
    };
    // All three runs share the one string, so it is emptied before each.
    taken.clear();
    return get(std::move(request));
  };
  // The whole 100000-byte body fits within the 1 << 20 bound and goes to the sink, so the Result's
  // own body stays empty.
  auto whole = sunk("/whole", SIZE_MAX);
  ASSERT_TRUE(whole) << whole.error().text;
  EXPECT_EQ(whole->body, "");
  EXPECT_EQ(taken, body);

  auto refused = sunk("/refused", 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "error reading response body for url (" + server.base_url() + "/refused)");

  auto too_long = sunk("/announced-too-long", SIZE_MAX);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().kind, FailureKind::Body);
  EXPECT_EQ(taken, "") << "nothing of a body announced too long is taken";
}

TEST(Fetch, RefusesToMakeARequestItCannotSendAsGiven) {
  LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse::json("1"); });
  struct Case {
    std::string address;
    Headers headers;
  } cases[] = {
      {"ftp://127.0.0.1/release", {}},
      {"file:///etc/passwd", {}},
      {server.base_url() + "/x", {{"Bad Name", "1"}}},
      {server.base_url() + "/x", {{"", "1"}}},
      {server.base_url() + "/x", {{"X-Note", "a\r\nInjected: 1"}}},
  };
  for (auto& c : cases) {
    auto request = to(c.address);
    request.headers = c.headers;
    auto refused = get(std::move(request));
    ASSERT_FALSE(refused) << c.address;
    EXPECT_EQ(refused.error().kind, FailureKind::Builder);
    // The error names the address in the form url::parse normalises it to with href(), not as the
    // test wrote it.
    EXPECT_EQ(refused.error().text, "builder error for url (" + url::parse(c.address)->href() + ")");
  }
  // Every case is refused before any connection is made, so the server saw nothing.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace zek::http

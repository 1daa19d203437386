#pragma once
// An HTTP client for GET requests whose answer is held whole in memory, over libcurl. Every
// transfer runs in one curl multi loop on a thread of its own, started on first use, so a request
// that waits for its server holds no thread of the run time; the completion is handed to the run
// time (runtime::spawn), never run on the loop's thread.
//
//   http::Request request{.url = *url::parse("http://127.0.0.1:8080/releases/latest.json")};
//   request.headers = {{"Accept", "application/json"}};
//   http::fetch(std::move(request), [](http::Result result) { ... });
//
// Each request gets an easy handle and a connection of its own: nothing (connections, names
// looked up, TLS sessions) is kept from one request to the next.

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/runtime.hpp"
#include "platform/url/url.hpp"

namespace zek::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Header names compare without regard to ASCII case.
bool same_header_name(std::string_view a, std::string_view b);
bool has_header(const Headers& headers, std::string_view name);

inline constexpr std::chrono::seconds kDefaultStallLimit{120};
// A server that keeps sending, but slower than this many bytes a second, is stalling too.
inline constexpr long kMinimumRate = 1024;
inline constexpr std::chrono::seconds kDefaultMinimumRateWindow{120};

struct Request {
  url::Url url;  // http or https; anything else is a builder error
  // Sent as given. libcurl adds Host, and "Accept: */*" when these hold no Accept.
  Headers headers;
  std::string user_agent;
  // A longer body, or a Content-Length above it, ends the request with the body error; none means
  // no bound.
  std::optional<std::size_t> max_body_size;
  // An attempt that receives nothing for this long ends: as "error sending request" before the
  // response's head is complete, with the body error while its body is read. Saturates, so
  // milliseconds::max() means no bound.
  std::chrono::milliseconds stall_limit = kDefaultStallLimit;
  // An attempt whose rate stays below kMinimumRate for this long in a row (libcurl's measure, over
  // its last few seconds) ends as a stall does. Whole seconds; zero means no bound.
  std::chrono::seconds minimum_rate_window = kDefaultMinimumRateWindow;
  // When set, takes the body of a 2xx response piece by piece on the loop's thread, in place of
  // Response::body, which stays empty; false ends the request with the body error. It must not
  // block: the loop serves every transfer of the process.
  std::function<bool(std::string_view)> body_sink;
  // Relax the certificate and host-name checks of https.
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
  // The kind of failure named when the body cannot be read (cut off, stalled, too long).
  std::string body_error = "error reading response body";
};

// Redirects (301, 302, 303, 307, 308 with a Location) are followed, ten at most, to http and
// https only; any other 3xx is the final status, Location or not. The body is read only for a
// status from 200 to 299; any other final status comes back at once with an empty body.
struct Response {
  long status = 0;
  std::string body;
};

// 200 to 299: the statuses whose body is read.
constexpr bool is_success(long status) { return status >= 200 && status <= 299; }

enum class FailureKind {
  Builder,   // the request could not be made: "builder error"
  Send,      // no response: "error sending request"
  Redirect,  // a redirect could not be followed: "error following redirect"
  Body,      // the body could not be read: Request::body_error
};

struct Failure {
  FailureKind kind;
  std::string text;  // the kind's text, then " for url (" + the request's URL + ")"
};

using Result = std::expected<Response, Failure>;

// The text of a failure of this kind for the request's URL: KIND + " for url (" + URL + ")".
std::string failure_text(std::string_view kind, const url::Url& url);

// Starts the request; done is called once, from a task of the run time.
void fetch(Request request, runtime::Completion<Result> done);

}  // namespace zek::http

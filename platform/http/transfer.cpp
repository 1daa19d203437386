#include "platform/http/transfer.hpp"

#include <charconv>
#include <cstdint>
#include <exception>
#include <string_view>

namespace zek::http {
namespace {

// RFC 9110, section 5.6.2; ASCII only, whatever the locale.
bool is_token_char(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A name and value that go onto the wire as one header line and nothing more: a line break in
// either would let a caller's text add headers of its own.
bool is_valid_header(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!is_token_char(c)) return false;
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

// "HTTP/1.1 204 No Content" gives 204.
long status_of(std::string_view status_line) {
  auto blank = status_line.find(' ');
  if (blank == std::string_view::npos) return 0;
  long status = 0;
  std::from_chars(status_line.data() + blank + 1, status_line.data() + status_line.size(), status);
  return status;
}

// The redirects that are followed; libcurl alone would follow any 3xx with a Location.
bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string_view kind_text(FailureKind kind, const Request& request) {
  switch (kind) {
    case FailureKind::Builder: return "builder error";
    case FailureKind::Send: return "error sending request";
    case FailureKind::Redirect: return "error following redirect";
    case FailureKind::Body: return request.body_error;
  }
  return {};
}

}  // namespace

Transfer::Transfer(Request request, runtime::Completion<Result> done)
    : request_(std::move(request)), done_(std::move(done)), last_received_(std::chrono::steady_clock::now()) {}

std::chrono::steady_clock::time_point Transfer::stall_deadline() const {
  using TimePoint = std::chrono::steady_clock::time_point;
  const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(TimePoint::max() - last_received_);
  return request_.stall_limit >= room ? TimePoint::max() : last_received_ + request_.stall_limit;
}

Failure Transfer::failure(FailureKind kind) const {
  return {kind, failure_text(kind_text(kind, request_), request_.url)};
}

std::optional<Failure> Transfer::prepare() {
  if (request_.url.scheme() != "http" && request_.url.scheme() != "https") return failure(FailureKind::Builder);
  for (const auto& [name, value] : request_.headers) {
    if (!is_valid_header(name, value)) return failure(FailureKind::Builder);
    // libcurl drops a header written "Name:" with nothing after it, and sends "Name;" as empty.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* extended = curl_slist_append(header_list_.get(), line.c_str());
    if (!extended) return failure(FailureKind::Builder);
    (void)header_list_.release();  // now the head of `extended`
    header_list_.reset(extended);
  }

  easy_.reset(curl_easy_init());
  if (!easy_) return Failure{FailureKind::Builder, "builder error"};
  CURL* easy = easy_.get();
  const std::string href = request_.url.href();
  bool set = curl_easy_setopt(easy, CURLOPT_URL, href.c_str()) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_USERAGENT, request_.user_agent.c_str()) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list_.get()) == CURLE_OK &&
             // libcurl would otherwise also speak file:, ftp: and the rest, after a redirect too.
             curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, request_.accept_invalid_certs ? 0L : 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, request_.accept_invalid_hostnames ? 0L : 2L) == CURLE_OK &&
             // Every request is a client of its own: no connection, name or TLS session is kept.
             curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, 0L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L) == CURLE_OK &&
             // A proxy's answer to CONNECT is not the server's response.
             curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kMinimumRate) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request_.minimum_rate_window.count())) ==
                 CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_HEADERDATA, this) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK;
  if (!set) return failure(FailureKind::Builder);
  last_received_ = std::chrono::steady_clock::now();
  return std::nullopt;
}

// libcurl's callbacks are C: nothing may be thrown through them, and a count other than the one
// given ends the transfer.
std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  try {
    return static_cast<Transfer*>(self)->take_header_line({data, size * count}) ? size * count : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  try {
    return static_cast<Transfer*>(self)->take_body({data, size * count}) ? size * count : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

bool Transfer::take_header_line(std::string_view line) {
  last_received_ = std::chrono::steady_clock::now();
  if (line.starts_with("HTTP/")) {
    status_ = status_of(line);
    location_seen_ = following_ = reading_body_ = false;
    return true;
  }
  if (line == "\r\n" || line == "\n") return take_head_end();
  if (auto colon = line.find(':'); colon != std::string_view::npos && same_header_name(line.substr(0, colon), "location"))
    location_seen_ = true;
  return true;
}

bool Transfer::take_head_end() {
  if (status_ >= 100 && status_ <= 199) return true;  // an interim response; the real one follows
  if (is_followed_redirect(status_) && location_seen_) {
    following_ = true;
    return true;
  }
  if (is_success(status_)) {
    // A body announced longer than the bound is refused before any of it is taken.
    curl_off_t announced = -1;
    curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (request_.max_body_size && announced > 0 &&
        static_cast<std::uint64_t>(announced) > *request_.max_body_size) {
      too_long_ = true;
      return false;
    }
    reading_body_ = true;
    return true;
  }
  // The caller drops such a response, so its body is not waited for.
  stopped_at_ = status_;
  return false;
}

bool Transfer::take_body(std::string_view bytes) {
  last_received_ = std::chrono::steady_clock::now();
  if (!reading_body_) {
    // The body of a 3xx that libcurl does not follow.
    stopped_at_ = final_status();
    return false;
  }
  if (request_.max_body_size && bytes.size() > *request_.max_body_size - received_) {
    too_long_ = true;
    return false;
  }
  received_ += bytes.size();
  if (request_.body_sink) return request_.body_sink(bytes);
  body_.append(bytes);
  return true;
}

long Transfer::final_status() const {
  long status = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  return status;
}

Result Transfer::finished(CURLcode code) {
  if (stopped_at_) return Response{*stopped_at_, {}};
  if (too_long_) return std::unexpected(failure(FailureKind::Body));
  if (code == CURLE_OK) {
    const long status = final_status();
    if (!is_success(status)) return Response{status, {}};
    return Response{status, std::move(body_)};
  }
  if (following_ && (code == CURLE_TOO_MANY_REDIRECTS || code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT))
    return std::unexpected(failure(FailureKind::Redirect));
  if (reading_body_) return std::unexpected(failure(FailureKind::Body));
  if (code == CURLE_URL_MALFORMAT) return std::unexpected(failure(FailureKind::Builder));
  return std::unexpected(failure(FailureKind::Send));
}

Result Transfer::stalled() { return std::unexpected(failure(reading_body_ ? FailureKind::Body : FailureKind::Send)); }

void Transfer::complete(Result result) {
  runtime::spawn([done = std::move(done_), result = std::move(result)]() mutable { done(std::move(result)); });
}

}  // namespace zek::http

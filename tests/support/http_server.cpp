/*
 * Runs a loopback HTTP/1.1 server on one background thread. The constructor binds and listens,
 * then serve() polls the listener, accepts one connection at a time and hands it to answer().
 * answer() reads the request, asks the handler for a response, records the request and writes
 * whatever the response's Hold lets out. State is shared by the test thread and the serving
 * thread: `requests` is guarded by `lock`, and `answered` wakes waiters after each request. The
 * destructor sets `stopping`, which every polling loop checks at least once every 100 ms, joins
 * the thread and only then closes the listener; connections kept by a Hold close when serve()
 * returns.
 */
#include "tests/support/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zek::testing {

HttpResponse HttpResponse::html(std::string body) {
  return {200, {{"Content-Type", "text/html; charset=utf-8"}}, std::move(body)};
}

HttpResponse HttpResponse::json(std::string body) {
  return {200, {{"Content-Type", "application/json"}}, std::move(body)};
}

HttpResponse HttpResponse::redirect(int status, std::string location) {
  return {status, {{"Location", std::move(location)}}, ""};
}

// Status stays at the default 200; before_status means none of it is ever sent.
HttpResponse HttpResponse::silent() { return {.hold = Hold::before_status}; }

// The lambda owns a copy of the text and an index, and each call yields the next single byte. Once
// the text is used up it yields "", which ends the pieces: "ab" gives "a", "b", "".
HttpResponse trickling(HttpResponse response, std::string text, std::chrono::milliseconds pause) {
  response.more = [text = std::move(text), at = std::size_t{0}]() mutable {
    return at < text.size() ? std::string(1, text[at++]) : std::string();
  };
  response.pause = pause;
  return response;
}

struct LoopbackHttpServer::State {
  Handler handler;
  std::string host;
  int listener = -1;
  std::uint16_t port = 0;
  // Written by the destructor on the test thread and read by the serving thread's loops.
  std::atomic<bool> stopping{false};
  std::thread thread;
  // Mutable so the const query methods can lock it.
  mutable std::mutex lock;
  mutable std::condition_variable answered;
  std::vector<HttpRequest> requests;
  std::vector<int> held;  // connections left open by Hold; the serving thread's own

  void serve();
  // How the connection is to end.
  HttpResponse::Hold answer(int connection);
};

namespace {

// Any status not listed gets the placeholder phrase "Status".
const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Reads until the blank line that ends the head, waiting at most 5 seconds for each chunk. Returns
// false on a timeout, on a close or error before the head is complete, or on a start line that
// lacks two separate spaces.
bool read_request(int connection, HttpRequest& request) {
  std::string data;
  char buffer[4096];
  std::size_t header_end;
  while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
    pollfd ready{connection, POLLIN, 0};
    if (poll(&ready, 1, 5000) <= 0) return false;
    ssize_t n = recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  std::string head = data.substr(0, header_end);
  auto line_end = head.find("\r\n");
  std::string start = head.substr(0, line_end);
  // The first and last spaces split "GET /a HTTP/1.1" into the method "GET" and the target "/a".
  // With only one space, first equals second and the line is refused.
  auto first = start.find(' '), second = start.rfind(' ');
  if (first == std::string::npos || second == first) return false;
  request.method = start.substr(0, first);
  request.target = start.substr(first + 1, second - first - 1);
  // `at` points at the "\r\n" before each header line, so the line starts at at + 2. The loop ends
  // when no further "\r\n" is found.
  for (std::size_t at = line_end; at != std::string::npos && at < head.size();) {
    auto next = head.find("\r\n", at + 2);
    std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
    if (auto colon = line.find(':'); colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      // Names are lower-cased so lookups such as "content-length" match any spelling. A repeated
      // header keeps its last value.
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      auto value = line.substr(colon + 1);
      // Only leading spaces are removed from a value; trailing spaces stay.
      value.erase(0, value.find_first_not_of(' '));
      request.headers[name] = value;
    }
    at = next;
  }
  // Bytes that arrived after the blank line already belong to the body.
  request.body = data.substr(header_end + 4);
  if (auto length = request.headers.find("content-length"); length != request.headers.end()) {
    auto wanted = static_cast<std::size_t>(std::stoul(length->second));
    // Reads until at least the declared length has arrived; any extra bytes received stay in the
    // body.
    while (request.body.size() < wanted) {
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      request.body.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return true;
}

// False when the client has gone or the server stops first.
bool send_all(int connection, const std::string& data, const std::atomic<bool>& stopping) {
  // Polls in 100 ms steps so `stopping` is seen while the client is not reading. MSG_NOSIGNAL
  // makes a write to a closed connection fail instead of raising SIGPIPE.
  std::size_t sent = 0;
  while (sent < data.size()) {
    pollfd writable{connection, POLLOUT, 0};
    if (stopping) return false;
    if (poll(&writable, 1, 100) <= 0) continue;
    ssize_t n = send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Waits out the pause; false when the client closes its end meanwhile (it sends nothing after
// its request) or the server stops.
bool pause_while_connected(int connection, std::chrono::milliseconds pause, const std::atomic<bool>& stopping) {
  const auto end = std::chrono::steady_clock::now() + pause;
  for (;;) {
    if (stopping) return false;
    // Rounding up keeps a remainder such as 0.4 ms a 1 ms wait, rather than 0, which would end the
    // pause early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd hangup{connection, POLLIN | POLLRDHUP, 0};
    // Any readiness counts as the client gone, since it sends nothing after its request. Each wait
    // is capped at 100 ms so `stopping` is seen.
    if (poll(&hangup, 1, static_cast<int>(std::min<long>(left.count(), 100))) > 0) return false;
  }
}

}  // namespace

// Returns none when no request could be read, so serve() simply closes the connection.
HttpResponse::Hold LoopbackHttpServer::State::answer(int connection) {
  HttpRequest request;
  if (!read_request(connection, request)) return HttpResponse::Hold::none;
  HttpResponse response = handler(request);
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
  bool has_length = false;
  for (const auto& [name, value] : response.headers) {
    out += name + ": " + value + "\r\n";
    if (strcasecmp(name.c_str(), "content-length") == 0) has_length = true;
  }
  // A Content-Length is added only when the handler gave none, no pieces follow, and the status is
  // neither 204 nor 304, which carry no body.
  if (!has_length && !response.more && response.status != 204 && response.status != 304)
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  // Each connection carries exactly one request, so the client is told the server closes it.
  out += "Connection: close\r\n\r\n";
  // after_head leaves the body out while keeping its Content-Length, so the client waits for bytes
  // that never come.
  if (response.hold == HttpResponse::Hold::none || response.hold == HttpResponse::Hold::reset_after_body)
    out += response.body;
  // Recorded before the client can see the answer, so that a client that has its answer finds
  // its request among requests().
  {
    std::lock_guard guard(lock);
    requests.push_back(std::move(request));
  }
  // A before_status response writes nothing, but the request is still recorded and waiters are
  // still woken.
  if (response.hold != HttpResponse::Hold::before_status) send_all(connection, out, stopping);
  answered.notify_all();
  // Pieces follow the head even for a held response, each one after a pause, until a piece is
  // empty, the client hangs up or the server stops.
  if (response.more)
    while (pause_while_connected(connection, response.pause, stopping)) {
      const std::string piece = response.more();
      if (piece.empty() || !send_all(connection, piece, stopping)) break;
    }
  return response.hold;
}

// Connections are handled one after another on this thread, so a long pause or a slow handler
// delays the next accept.
void LoopbackHttpServer::State::serve() {
  while (!stopping) {
    pollfd ready{listener, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    switch (answer(connection)) {
      case HttpResponse::Hold::none:
        // Half-closing first sends the client end-of-stream before the socket is released.
        shutdown(connection, SHUT_WR);
        close(connection);
        break;
      case HttpResponse::Hold::reset_after_body: {
        // A zero linger turns the close into a reset: the client sees the connection broken.
        linger reset{1, 0};
        setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(connection);
        break;
      }
      case HttpResponse::Hold::before_status:
      case HttpResponse::Hold::after_head:
        // Held connections stay open until the loop ends, when the server is destroyed.
        held.push_back(connection);
        break;
    }
  }
  for (int connection : held) close(connection);
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, const std::string& host, std::uint16_t port)
    : state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  state_->host = host;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
      (ntohl(address.sin_addr.s_addr) >> 24) != 127)
    throw std::invalid_argument("test servers listen on 127.0.0.0/8 only: " + host);
  state_->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  // SO_REUSEADDR lets a fixed port be bound again while an earlier socket on it is still in
  // TIME_WAIT.
  setsockopt(state_->listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (bind(state_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(state_->listener, 16) != 0)
    throw std::runtime_error("cannot listen on " + host + ": " + std::strerror(errno));
  socklen_t length = sizeof address;
  // Reads back the port the system chose when 0 was asked for.
  getsockname(state_->listener, reinterpret_cast<sockaddr*>(&address), &length);
  state_->port = ntohs(address.sin_port);
  // The thread gets a raw pointer to State; the destructor joins the thread before state_ is
  // freed.
  state_->thread = std::thread([state = state_.get()] { state->serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Stopping must come before the join, since serve() loops until it is set; the listener is
  // closed only after the thread no longer polls it.
  state_->stopping = true;
  state_->thread.join();
  close(state_->listener);
}

std::uint16_t LoopbackHttpServer::port() const { return state_->port; }

std::string LoopbackHttpServer::base_url() const {
  return "http://" + state_->host + ":" + std::to_string(state_->port);
}

std::vector<HttpRequest> LoopbackHttpServer::requests() const {
  std::lock_guard guard(state_->lock);
  // Returns a copy taken under the lock, so callers can read it while the thread keeps recording.
  return state_->requests;
}

std::vector<HttpRequest> LoopbackHttpServer::requests_for(const std::string& target) const {
  std::vector<HttpRequest> found;
  // Filters its own copy, so moving requests out of it leaves the recorded ones untouched.
  for (auto& request : requests())
    if (request.target == target) found.push_back(std::move(request));
  return found;
}

bool LoopbackHttpServer::wait_for_request(const std::string& target, std::chrono::milliseconds limit) const {
  std::unique_lock guard(state_->lock);
  // The predicate is checked before waiting, so a request answered before the call returns true at
  // once.
  return state_->answered.wait_for(guard, limit, [&] {
    return std::any_of(state_->requests.begin(), state_->requests.end(),
                       [&](const HttpRequest& r) { return r.target == target; });
  });
}

std::string closed_loopback_url(const std::string& path) {
  // The server is destroyed on return, leaving its port with no listener.
  LoopbackHttpServer gone([](const HttpRequest&) { return HttpResponse{}; });
  return gone.base_url() + path;
}

bool LoopbackHttpServer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock guard(state_->lock);
  // Counts every recorded request, including those left unanswered by a Hold.
  return state_->answered.wait_for(guard, limit, [&] { return state_->requests.size() >= count; });
}

}  // namespace zek::testing

#pragma once
// A small HTTP/1.1 server on a loopback address for tests: one thread, one request per
// connection, every request recorded. A response may also hold its connection open without
// finishing it, as a server that hangs does, until the server is destroyed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zek::testing {

struct HttpRequest {
  std::string method;
  std::string target;                          // "/releases/latest.json?x=1"
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct HttpResponse {
  enum class Hold {
    none,           // the whole response, then the connection closes
    before_status,  // nothing at all: the request is read and left unanswered
    after_head,     // the status line and headers (Content-Length of the body), then nothing
    reset_after_body,  // the status line, headers and body, then a reset instead of a close
  };

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  Hold hold = Hold::none;
  // Pieces sent after what the hold lets out, `pause` before each, until a piece is empty, the
  // client has gone or the server stops: a body too long to hold, a server that trickles. With
  // pieces, no Content-Length is added: the body then ends when the connection does.
  std::function<std::string()> more;
  std::chrono::milliseconds pause{0};

  static HttpResponse html(std::string body);
  static HttpResponse json(std::string body);
  static HttpResponse redirect(int status, std::string location);
  static HttpResponse silent();
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // Listens on host (an address in 127.0.0.0/8) and port (0: any free port).
  explicit LoopbackHttpServer(Handler handler, const std::string& host = "127.0.0.1", std::uint16_t port = 0);
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;
  ~LoopbackHttpServer();

  std::uint16_t port() const;
  std::string base_url() const;  // "http://127.0.0.1:PORT"

  std::vector<HttpRequest> requests() const;
  // The requests whose target is the given one, in their order.
  std::vector<HttpRequest> requests_for(const std::string& target) const;
  // Waits until a request whose target is the given one has been answered.
  bool wait_for_request(const std::string& target, std::chrono::milliseconds limit) const;
  // Waits until at least `count` requests have been answered (or held).
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The response with the text as its pieces, one byte each, `pause` apart.
HttpResponse trickling(HttpResponse response, std::string text, std::chrono::milliseconds pause);

// "http://127.0.0.1:PORT" + path on a port where a server listened a moment ago and nothing
// listens any more, for a request that cannot be sent.
std::string closed_loopback_url(const std::string& path);

}  // namespace zek::testing

#pragma once
// One request as the loop drives it: its easy handle, what its callbacks have seen so far, and
// how its end reads as a result. Used on the loop's thread only, once made.

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>

#include "platform/http/http.hpp"

namespace zek::http {

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

class Transfer {
 public:
  Transfer(Request request, runtime::Completion<Result> done);
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Makes the easy handle with every option set; gives the builder failure when it cannot.
  std::optional<Failure> prepare();

  CURL* easy() const { return easy_.get(); }
  // When the attempt counts as stalled unless something arrives before.
  std::chrono::steady_clock::time_point stall_deadline() const;

  // The result once libcurl has finished the transfer with this code, or once the loop ended it
  // for a stall.
  Result finished(CURLcode code);
  Result stalled();

  // Hands the result to the run time; the transfer is spent.
  void complete(Result result);

  // The failure of this request: the kind's text for its URL.
  Failure failure(FailureKind kind) const;

 private:
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  bool take_header_line(std::string_view line);
  bool take_head_end();
  bool take_body(std::string_view bytes);

  long final_status() const;

  Request request_;
  runtime::Completion<Result> done_;
  std::unique_ptr<CURL, EasyCleanup> easy_;
  std::unique_ptr<curl_slist, ListCleanup> header_list_;

  std::chrono::steady_clock::time_point last_received_;
  long status_ = 0;                  // of the response whose head is being read
  bool location_seen_ = false;       // in that head
  bool following_ = false;           // a redirect's head ended; libcurl goes on to its target
  bool reading_body_ = false;        // a 2xx head ended; its body follows
  std::optional<long> stopped_at_;   // a final status outside 2xx ended the transfer
  bool too_long_ = false;
  std::size_t received_ = 0;  // bytes of the body so far
  std::string body_;          // unless the request has a body sink
};

}  // namespace zek::http

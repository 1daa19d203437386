/*
 * Starts one GET: a Transfer takes ownership of the request and completion, and it reaches the
 * shared loop only once prepare() succeeds.
 */
#include "platform/http/http.hpp"

#include "platform/http/loop.hpp"

namespace zek::http {

std::string failure_text(std::string_view kind, const url::Url& url) {
  return std::string(kind) + " for url (" + url.href() + ")";
}

void fetch(Request request, runtime::Completion<Result> done) {
  auto transfer = std::make_unique<Transfer>(std::move(request), std::move(done));
  // A refused request never reaches the loop thread, yet its builder failure still goes to done
  // through the run time.
  if (auto refused = transfer->prepare()) return transfer->complete(std::unexpected(std::move(*refused)));
  start_transfer(std::move(transfer));
}

}  // namespace zek::http

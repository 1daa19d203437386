#include "platform/update_component/download.hpp"

#include "platform/http/http.hpp"
#include "platform/update_component/reason_phrase.hpp"

namespace zek::update_component {

void download_release(const Updater& updater, const url::Url& download_url, runtime::Completion<DownloadResult> done) {
  http::fetch(component_request(updater, download_url, "application/octet-stream"), [done = std::move(done)](http::Result result) mutable {
    if (!result) return done(std::unexpected(std::move(result.error().text)));
    if (!http::is_success(result->status))
      return done(std::unexpected("`Download request failed with status: " + std::to_string(result->status) + " " +
                                  std::string(reason_phrase(result->status)) + "`"));
    done(std::move(result->body));
  });
}

}  // namespace zek::update_component

#include "platform/update_component/download.hpp"

#include "platform/http/http.hpp"
#include "platform/update_component/reason_phrase.hpp"

namespace zek::update_component {

void download_release(const Updater& updater, const url::Url& download_url, runtime::Completion<DownloadResult> done) {
  http::Headers headers = updater.headers;
  if (!http::has_header(headers, "Accept")) headers.emplace_back("Accept", "application/octet-stream");
  http::Request request{
      .url = download_url,
      .headers = std::move(headers),
      .user_agent = user_agent(),
      .max_body_size = std::nullopt,
      .stall_limit = updater.stall_limit,
      .accept_invalid_certs = updater.accept_invalid_certs,
      .accept_invalid_hostnames = updater.accept_invalid_hostnames,
  };
  http::fetch(std::move(request), [done = std::move(done)](http::Result result) mutable {
    if (!result) return done(std::unexpected(std::move(result.error().text)));
    if (result->status < 200 || result->status > 299)
      return done(std::unexpected("`Download request failed with status: " + std::to_string(result->status) + " " +
                                  std::string(reason_phrase(result->status)) + "`"));
    done(std::move(result->body));
  });
}

}  // namespace zek::update_component

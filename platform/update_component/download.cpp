#include "platform/update_component/download.hpp"

#include <memory>
#include <optional>

#include "platform/http/http.hpp"
#include "platform/os_error/os_error.hpp"
#include "platform/update_component/byte_span.hpp"
#include "platform/update_component/reason_phrase.hpp"
#include "platform/update_component/unnamed_file.hpp"
#include "platform/update_component/update_folder.hpp"

namespace zek::update_component {
namespace {

// What the body has given so far; the loop's thread writes it while the transfer runs, the
// completion reads it afterwards.
struct Receiving {
  BodyObserver observe;
  std::optional<posix::UniqueFd> file;  // made with the first bytes, so a refused request makes none
  std::uint64_t size = 0;
  std::optional<std::string> failure;  // the file could not be made or written

  std::expected<int, std::string> file_descriptor() {
    if (!file) {
      auto made = create_unnamed_file(temporary_folder());
      if (!made) return std::unexpected(os_error::text(made.error()));
      file.emplace(std::move(*made));
    }
    return file->get();
  }

  bool take(std::string_view bytes) {
    auto fd = file_descriptor();
    if (!fd) return failed(std::move(fd.error()));
    if (auto written = posix::write_all(*fd, std::as_bytes(std::span(bytes))); !written)
      return failed(std::move(written.error()));
    observe(byte_span(bytes));
    size += bytes.size();
    return true;
  }

  bool failed(std::string text) {
    failure = std::move(text);
    return false;
  }
};

}  // namespace

void download_release(const Updater& updater, const url::Url& download_url, BodyObserver observe,
                      runtime::Completion<DownloadResult> done) {
  auto receiving = std::make_shared<Receiving>();
  receiving->observe = std::move(observe);
  http::Request request = component_request(updater, download_url, "application/octet-stream");
  request.max_body_size = kPackageMaxBytes;
  request.body_sink = [receiving](std::string_view bytes) { return receiving->take(bytes); };
  http::fetch(std::move(request), [receiving, done = std::move(done)](http::Result result) mutable {
    if (!result) return done(std::unexpected(receiving->failure.value_or(std::move(result.error().text))));
    if (!http::is_success(result->status))
      return done(std::unexpected("`Download request failed with status: " + std::to_string(result->status) + " " +
                                  std::string(reason_phrase(result->status)) + "`"));
    // An empty body made no file yet.
    if (auto fd = receiving->file_descriptor(); !fd) return done(std::unexpected(std::move(fd.error())));
    done(PackageFile{std::move(*receiving->file), receiving->size});
  });
}

}  // namespace zek::update_component

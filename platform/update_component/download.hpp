#pragma once
// Downloading a release package: held whole in memory, nothing written to disk.

#include <expected>
#include <string>

#include "platform/runtime/runtime.hpp"
#include "platform/update_component/updater.hpp"

namespace zek::update_component {

// The package's bytes, or the error text.
using DownloadResult = std::expected<std::string, std::string>;

// GET of a release's download URL with the component's extra headers (and Accept
// "application/octet-stream" unless they hold an Accept), its user agent and stall bound, up to
// ten redirects to http and https, no size bound. A final status outside 200 to 299 fails with
// "`Download request failed with status: 404 Not Found`"; failures of the request, a redirect or
// the body with the HTTP client's text. done is called once, from a task of the run time.
void download_release(const Updater& updater, const url::Url& download_url, runtime::Completion<DownloadResult> done);

}  // namespace zek::update_component

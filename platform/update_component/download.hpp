#pragma once
// Downloading a release package into a file without a name, in bounded memory.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "platform/runtime/runtime.hpp"
#include "platform/update_component/package_file.hpp"
#include "platform/update_component/updater.hpp"

namespace zek::update_component {

// Far beyond any client's installer: a larger package is a server's attack, not a release.
inline constexpr std::uint64_t kPackageMaxBytes = std::uint64_t{1} << 30;

// The package's file, or the error text.
using DownloadResult = std::expected<PackageFile, std::string>;

// Sees each piece of the body as it arrives, on the HTTP loop's thread: it must be quick.
using BodyObserver = std::move_only_function<void(std::span<const std::uint8_t>)>;

// GET of a release's download URL with the component's extra headers (and Accept
// "application/octet-stream" unless they hold an Accept), its user agent, stall bound and
// minimum-rate window, up to ten redirects to http and https. The body is written, as it arrives,
// into an unnamed file in temporary_folder() and handed to `observe`. A final status outside 200
// to 299 fails with "`Download request failed with status: 404 Not Found`"; a body longer than
// kPackageMaxBytes (or announced so) and failures of the request, a redirect or the body with the
// HTTP client's text; a file that cannot be made or written with the OS error text. A failed
// download's file is closed, so nothing of it stays. done is called once, from a task of the run
// time.
void download_release(const Updater& updater, const url::Url& download_url, BodyObserver observe,
                      runtime::Completion<DownloadResult> done);

}  // namespace zek::update_component

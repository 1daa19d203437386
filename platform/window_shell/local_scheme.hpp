#pragma once
// The local scheme zek://localhost/ over the embedded files.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_shell/embedded_files.hpp"

namespace zek::window_shell {

struct EmbeddedAsset {
  std::string key;  // the path key that was found
  std::vector<std::uint8_t> bytes;
  std::string mime_type;
};

// The file a request path names: the path itself, the path with ".html", the path's
// "/index.html", and finally "index.html"; nothing when none of the four exists.
std::optional<EmbeddedAsset> find_embedded_asset(const EmbeddedFiles& files, std::string_view request_path);

// Registers the scheme on the context, as secure so that its pages have local storage.
void register_local_scheme(WebKitWebContext* context);

}  // namespace zek::window_shell

#include <gio/gio.h>

#include "platform/link_opener/link_opener.hpp"

namespace zek::link_opener {

std::expected<void, std::string> open_url(std::string_view address) {
  // GIO takes a C string: it would open the address only up to the NUL and report success.
  if (address.find('\0') != std::string_view::npos) return std::unexpected(std::string(kAddressWithNul));
  std::string uri(address);
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  std::string text = error ? error->message : "the desktop refused to open the address";
  if (error) g_error_free(error);
  return std::unexpected(std::move(text));
}

}  // namespace zek::link_opener

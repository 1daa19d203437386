#pragma once
// The link opener: addresses handed to the desktop's default handler, and the page script that
// turns clicks on links that open a new window into requests of the link opener.

#include <expected>
#include <string>
#include <string_view>

#include "platform/window_shell/app.hpp"

namespace zek::link_opener {

inline constexpr std::string_view kComponentName = "opener";

inline constexpr std::string_view kAddressWithNul = "the address holds a NUL character";

// Opens the address with the desktop's default handler for it. Returns once the desktop has
// accepted or refused; the error is the desktop's text, or kAddressWithNul for an address that
// the desktop could only be given cut short. Callable from any thread.
std::expected<void, std::string> open_url(std::string_view address);

// Named "opener"; takes no settings (it has no entry in the plugin settings) and adds its
// link-click script to every page.
window_shell::Component make_component();

}  // namespace zek::link_opener

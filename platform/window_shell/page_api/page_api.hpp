#pragma once
// The three page interface scripts that the window shell injects into every page, in this order:
// the core script (creates window.__ZEK__), the link opener's ("opener") and the update
// component's ("updater"). Each is JavaScript text ending in a line feed.

#include <string_view>

namespace zek::window_shell::page_api {

std::string_view core_page_script();
std::string_view opener_page_script();
std::string_view updater_page_script();

}  // namespace zek::window_shell::page_api

/*
 * Hands out the three embedded page interface scripts, one function each, as string views over
 * text that the embedded script headers supply.
 */
#include "platform/window_shell/page_api/page_api.hpp"

#include "embedded/page_api_core_script.hpp"
#include "embedded/page_api_opener_script.hpp"
#include "embedded/page_api_updater_script.hpp"

namespace zek::window_shell::page_api {

std::string_view core_page_script() { return page_api_core_script(); }
std::string_view opener_page_script() { return page_api_opener_script(); }
std::string_view updater_page_script() { return page_api_updater_script(); }

}  // namespace zek::window_shell::page_api

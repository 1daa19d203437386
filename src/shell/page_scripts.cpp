/*
 * Returns the embedded script texts under the names that the main window's setup uses.
 */
#include "src/shell/page_scripts.hpp"

#include "embedded/zek_page_zoom_script.hpp"
#include "embedded/zek_scrollbar_hide_script.hpp"

namespace zek::shell {

std::string_view SCROLLBAR_HIDE_SCRIPT() { return zek_scrollbar_hide_script(); }
std::string_view PAGE_ZOOM_SCRIPT() { return zek_page_zoom_script(); }

}  // namespace zek::shell

#pragma once
// The main window's own page scripts; the panel view gets neither.

#include <string_view>

namespace zek::shell {

// Puts a style element (data-zek-desktop="1") into the document that hides all scroll bars.
std::string_view SCROLLBAR_HIDE_SCRIPT();
// Keyboard page zoom kept per origin in local storage under "zek-desktop-zoom".
std::string_view PAGE_ZOOM_SCRIPT();

}  // namespace zek::shell

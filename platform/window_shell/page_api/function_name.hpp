#pragma once
// How the core page interface names the function of a family command: the command name in
// camel case ("set_as_app_menu" -> "setAsAppMenu").

#include <string>
#include <string_view>

namespace zek::window_shell::page_api {

inline std::string function_name(std::string_view command) {
  std::string name;
  bool upper_next = false;
  for (char c : command) {
    if (c == '_') {
      upper_next = true;
      continue;
    }
    name += upper_next && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper_next = false;
  }
  return name;
}

}  // namespace zek::window_shell::page_api

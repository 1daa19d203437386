// Build-time generator of the family wrappers of the core page interface script: one function
// per wrapped command of the window shell's command list, so the page side cannot drift from the
// permission tables. Writes the JavaScript part to the file named by its one argument.
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "platform/window_shell/command_families.hpp"
#include "platform/window_shell/page_api/function_name.hpp"

namespace {

bool is_plain_name(std::string_view text) {
  if (text.empty() || text.front() == '_' || text.back() == '_') return false;
  if (text.front() >= '0' && text.front() <= '9') return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.js\n", argv[0]);
    return 2;
  }
  std::string text =
      "  // Generated from platform/window_shell/command_families.hpp at build time; change that list,\n"
      "  // not this part. One function per wrapped command: args and options go to invoke unchanged.\n"
      "  const familyWrappers = {\n";
  for (const auto& family : zek::window_shell::kCommandFamilies) {
    text += "    " + std::string(family.bridge_name) + ": {\n";
    std::set<std::string> names;
    for (const auto& command : family.commands) {
      // Names go into the script unquoted and unescaped, so only plain names may pass.
      if (!is_plain_name(command.name) || !is_plain_name(family.bridge_name)) {
        std::fprintf(stderr, "command name not usable in the page script: %.*s|%.*s\n",
                     static_cast<int>(family.bridge_name.size()), family.bridge_name.data(),
                     static_cast<int>(command.name.size()), command.name.data());
        return 1;
      }
      if (!command.wrapped) continue;
      std::string name = zek::window_shell::page_api::function_name(command.name);
      if (!names.insert(name).second) {
        std::fprintf(stderr, "two commands of %.*s give the function name %s\n",
                     static_cast<int>(family.bridge_name.size()), family.bridge_name.data(), name.c_str());
        return 1;
      }
      text += "      " + name + ": (args = {}, options) => invoke(\"plugin:" + std::string(family.bridge_name) + "|" +
              std::string(command.name) + "\", args, options),\n";
    }
    text += "    },\n";
  }
  text += "  };\n";

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

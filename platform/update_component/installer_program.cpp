/*
 * Finds the program that runs Windows Installer packages. It prefers the one under SYSTEMROOT and
 * otherwise searches the PATH folders in order. Both environment values are passed in, so the
 * function reads no environment itself.
 */
#include "platform/update_component/installer_program.hpp"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/os_error/os_error.hpp"
#include "platform/url/utf8.hpp"

namespace zek::update_component {
namespace {

// Anything else would be found from the working folder, where nothing is ever started from.
bool is_absolute(std::string_view folder) { return folder.starts_with('/'); }

}  // namespace

std::expected<std::string, std::string> windows_installer_program(const char* systemroot, const char* path) {
  // The SYSTEMROOT path is returned without checking that the file exists; only PATH candidates
  // are tested with access.
  if (systemroot && is_absolute(systemroot) && url::is_well_formed_utf8(systemroot))
    return std::string(systemroot) + "\\System32\\msiexec.exe";
  for (std::string_view rest = path ? path : ""; !rest.empty();) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    // Without a further colon the whole rest is consumed; "::" yields an empty folder, which the
    // next line skips.
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
    if (!is_absolute(folder)) continue;
    std::string candidate = std::string(folder) + "/msiexec.exe";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  // Also reached when PATH is null or empty.
  return std::unexpected(os_error::text(ENOENT));
}

}  // namespace zek::update_component

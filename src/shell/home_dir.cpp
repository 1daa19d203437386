/*
 * Works out the program's home folder and the configuration path inside it. ZEK_HOME is used when
 * it is well-formed UTF-8; otherwise ".zek" under the user's home folder; otherwise "./.zek".
 */
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/url/utf8.hpp"
#include "src/shell/mode_config.hpp"

namespace zek::shell {
namespace {

// HOME when it is set and not empty, else the password database's entry for this user.
std::optional<std::filesystem::path> user_home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);

  // sysconf gives -1 when there is no fixed limit, so the buffer starts at 1024 bytes.
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  int failed = 0;
  // ERANGE means the entry did not fit, so the buffer doubles and the lookup runs again: 1024,
  // then 2048, and so on.
  while ((failed = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
    buffer.resize(buffer.size() * 2);
  if (failed != 0 || !found || !found->pw_dir || !*found->pw_dir) return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::filesystem::path join_path_name(const std::filesystem::path& path, std::string_view name) {
  std::string joined = path.native();
  // "/home/a" with "x" gives "/home/a/x", "/" gives "/x", and an empty path gives "x".
  if (!joined.empty() && !joined.ends_with('/')) joined += '/';
  joined += name;
  return joined;
}

std::filesystem::path zek_home_dir() {
  if (const char* home = std::getenv("ZEK_HOME"); home && url::is_well_formed_utf8(home))
    return std::filesystem::path(home);
  if (auto user_home = user_home_folder()) return join_path_name(*user_home, ".zek");
  return join_path_name(".", ".zek");
}

std::filesystem::path mode_config_path() { return join_path_name(zek_home_dir(), kModeConfigFileName); }

}  // namespace zek::shell

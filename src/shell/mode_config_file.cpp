#include "src/config/identity.hpp"
#include "src/shell/files.hpp"
#include "src/shell/mode_config.hpp"

namespace zek::shell {

ModeConfig default_mode_config() { return {"server", std::string(config::DEFAULT_SERVER_URL)}; }

ModeConfig load_mode_config() {
  auto content = read_regular_file(mode_config_path(), kModeConfigMaxBytes);
  if (!content) return default_mode_config();
  return parse_mode_config(*content).value_or(default_mode_config());
}

std::expected<void, std::string> store_mode_config(const ModeConfig& config) {
  if (auto created = create_folder_with_parents(zek_home_dir()); !created) return created;
  // The path is worked out again: the home folder rule reads the environment at every use.
  return replace_file(mode_config_path(), pretty_mode_config(config));
}

}  // namespace zek::shell

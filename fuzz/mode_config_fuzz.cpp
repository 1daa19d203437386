// libFuzzer target for the reader of desktop-mode.json. Beyond crashes it checks that a
// configuration the reader takes from the bytes (any other file gives the default one) reads
// back the same from the pretty form that storing writes, and that the compact form that pages
// receive is exactly the two members with the same texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/check.hpp"
#include "src/shell/mode_config.hpp"

using zek::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto config = zek::shell::parse_mode_config(bytes);
  if (!config) return 0;

  const std::string pretty = zek::shell::pretty_mode_config(*config);
  require(zek::shell::parse_mode_config(pretty) == config, "the stored form reads back otherwise", pretty);

  const std::string compact = zek::shell::mode_config_value(*config).dump();
  auto value = zek::json::parse_strict(compact);
  require(value && value->is_object() && value->size() == 2 && compact.starts_with("{\"mode\":") &&
              value->value("mode", "") == config->mode && value->value("serverUrl", "") == config->server_url,
          "the form pages receive is not the configuration", compact);
  return 0;
}

#pragma once
// The mode configuration: which pages the main window shows and the page server's address, kept
// in desktop-mode.json inside the home folder.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.hpp"

namespace zek::shell {

struct ModeConfig {
  std::string mode;        // "server" or "local" as written by the program; any text as read
  std::string server_url;  // JSON key "serverUrl"; any text, possibly empty

  bool operator==(const ModeConfig&) const = default;
};

inline constexpr std::string_view kModeConfigFileName = "desktop-mode.json";

// Far above any real configuration (which takes under a hundred bytes and one level): a larger or
// deeper file gives the default configuration, as a damaged one does.
inline constexpr std::size_t kModeConfigMaxBytes = 64 * 1024;
inline constexpr std::size_t kMaxModeConfigDepth = 512;

// Mode "server" on the built-in page server address.
ModeConfig default_mode_config();

// ZEK_HOME exactly as set (empty: the working directory); when it is unset or not UTF-8, ".zek"
// in the user's home folder; "./.zek" when there is no home folder. Read afresh at every call.
std::filesystem::path zek_home_dir();
std::filesystem::path mode_config_path();

// Appends a name to a path with one "/", unless the path is empty or already ends in "/".
std::filesystem::path join_path_name(const std::filesystem::path& path, std::string_view name);

// The file's content as a configuration, or nothing when it is not exactly one of the two
// accepted shapes (an object with "mode" and "serverUrl" once each, or an array of two strings)
// or nests deeper than kMaxModeConfigDepth.
std::optional<ModeConfig> parse_mode_config(std::string_view bytes);

// Never fails: anything wrong with the file gives the default configuration, silently, and so
// does anything but a regular file (a FIFO, a device) or one larger than kModeConfigMaxBytes.
ModeConfig load_mode_config();

// Creates the home folder with its parents, then replaces the file with the pretty form. The
// error is the text that pages receive ("Permission denied (os error 13)").
std::expected<void, std::string> store_mode_config(const ModeConfig& config);

// The stored bytes: four lines joined by line feeds, no final line feed.
std::string pretty_mode_config(const ModeConfig& config);

// The record as pages receive it; its compact text is {"mode":...,"serverUrl":...}.
json::Value mode_config_value(const ModeConfig& config);

}  // namespace zek::shell

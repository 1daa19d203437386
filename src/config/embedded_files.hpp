#pragma once
// The program's embedded files: Brotli-compressed, decoded afresh whenever the shell asks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/window_shell/embedded_files.hpp"

namespace zek::config {

using window_shell::EmbeddedFiles;

struct EmbeddedFile {
  std::string_view key;                  // "/index.html"
  std::span<const std::uint8_t> stored;  // one Brotli stream
};

// A fixed table of Brotli-compressed files; get() decodes afresh on every call.
class EmbeddedFileTable final : public EmbeddedFiles {
 public:
  explicit EmbeddedFileTable(std::span<const EmbeddedFile> files) : files_(files) {}
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override;
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> enumerate() const override;
  std::vector<std::string> page_hashes(std::string_view key) const override;

 private:
  std::span<const EmbeddedFile> files_;
};

// The program's own table: the settings page under "/index.html".
EmbeddedFileTable builtin_embedded_files();

}  // namespace zek::config

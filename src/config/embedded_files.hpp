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

// The content-security hashes allowed on one page.
struct PageHashes {
  std::string_view key;  // the page's path key
  std::span<const std::string_view> hashes;
};

// A fixed table of Brotli-compressed files with the content-security hashes allowed on all pages
// and on single pages; get() decodes afresh on every call.
class EmbeddedFileTable final : public EmbeddedFiles {
 public:
  explicit EmbeddedFileTable(std::span<const EmbeddedFile> files, std::span<const std::string_view> all_pages = {},
                             std::span<const PageHashes> by_page = {})
      : files_(files), all_pages_(all_pages), by_page_(by_page) {}
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override;
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> enumerate() const override;
  std::vector<std::string> page_hashes(std::string_view key) const override;

 private:
  std::span<const EmbeddedFile> files_;
  std::span<const std::string_view> all_pages_;
  std::span<const PageHashes> by_page_;
};

// The program's own table: the settings page under "/index.html", and no hashes.
EmbeddedFileTable builtin_embedded_files();

}  // namespace zek::config

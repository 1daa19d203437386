#pragma once
// The files built into the program, served to web views under the shell's local scheme.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zek::config {

// What the window shell needs of the embedded files; AppContext owns one on the heap.
class EmbeddedFiles {
 public:
  virtual ~EmbeddedFiles() = default;
  // The decoded bytes of the file under an absolute path key ("/index.html"), compared byte for
  // byte; nothing for an unknown key or a stored stream that does not decode.
  virtual std::optional<std::vector<std::uint8_t>> get(std::string_view key) const = 0;
  // Every entry with its stored (compressed) bytes, in table order.
  virtual std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> enumerate() const = 0;
  // Content-security hashes for a page: those for all pages, then the page's own.
  virtual std::vector<std::string> page_hashes(std::string_view key) const = 0;
};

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

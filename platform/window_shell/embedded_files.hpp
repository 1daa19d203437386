#pragma once
// The files built into the program, served to web views under the shell's local scheme.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zek::window_shell {

class AppHandle;

// The files built into the program, as the shell serves them; AppContext owns one on the heap.
class EmbeddedFiles {
 public:
  virtual ~EmbeddedFiles() = default;
  // Called once with the running application, when the event loop is ready and before any
  // window exists. A table that needs nothing from the application does nothing.
  virtual void set_up(const AppHandle&) {}
  // The decoded bytes of the file under an absolute path key ("/index.html"), compared byte for
  // byte; nothing for an unknown key or a stored stream that does not decode.
  virtual std::optional<std::vector<std::uint8_t>> get(std::string_view key) const = 0;
  // Every entry with its stored (compressed) bytes, in table order.
  virtual std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> enumerate() const = 0;
  // Content-security hashes for a page: those for all pages, then the page's own.
  virtual std::vector<std::string> page_hashes(std::string_view key) const = 0;
};

}  // namespace zek::window_shell

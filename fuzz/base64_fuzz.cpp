// libFuzzer target for the base64 reader. Beyond crashes it checks that the input's own base64
// decodes to it, that an accepted text is canonical (its bytes encode to the text itself), and
// that a failure is one of the reader's texts and names a byte that stands at its offset.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/base64_text.hpp"
#include "fuzz/support/check.hpp"
#include "fuzz/support/documented_errors.hpp"
#include "platform/update_component/base64.hpp"

namespace {

using zek::fuzz::require;
using zek::fuzz::strip;

bool read_number(std::string_view text, std::size_t& number) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// "B, offset O." where the text holds the byte B at O.
bool names_a_byte_of(std::string_view detail, std::string_view text) {
  const auto comma = detail.find(", offset ");
  std::size_t byte = 0, offset = 0;
  if (comma == std::string_view::npos || !detail.ends_with('.')) return false;
  if (!read_number(detail.substr(0, comma), byte)) return false;
  if (!read_number(detail.substr(comma + 9, detail.size() - comma - 10), offset)) return false;
  return offset < text.size() && static_cast<unsigned char>(text[offset]) == byte;
}

void check_error(std::string_view error, std::string_view text) {
  const std::size_t padding = std::min(text.find('='), text.size());
  std::size_t length = 0;
  if (std::string_view detail = error; strip(detail, "Invalid symbol ") || strip(detail, "Invalid last symbol ")) {
    require(names_a_byte_of(detail, text), "the error names no byte at its offset", error);
  } else if (std::string_view detail = error; strip(detail, "Invalid input length: ")) {
    require(read_number(detail, length) && length == padding && length % 4 == 1, "a wrong length", error);
  } else {
    require(error == "Invalid padding", "undocumented error text", error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string encoded = zek::fuzz::base64(text);
  auto decoded = zek::update_component::decode_base64(encoded);
  require(decoded && std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size()) == text,
          "the base64 of the input does not decode to it", encoded);

  auto read = zek::update_component::decode_base64(text);
  if (!read) {
    check_error(read.error(), text);
    return 0;
  }
  require(zek::fuzz::base64(*read) == text, "an accepted text is not canonical", text);
  return 0;
}

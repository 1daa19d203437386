#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zek::update_component {

// The bytes of a text: packages arrive from the HTTP client as std::string.
inline std::span<const std::uint8_t> byte_span(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace zek::update_component

#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zek::update_component {

// The bytes of a text: the HTTP client hands over a body's pieces as text.
inline std::span<const std::uint8_t> byte_span(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace zek::update_component

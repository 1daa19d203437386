// Special schemes and their default ports.
#include <array>

#include "platform/url/url_record.hpp"

namespace zek::url {

namespace {

struct SpecialScheme {
  std::string_view scheme;
  std::optional<std::uint16_t> default_port;
};

// https://url.spec.whatwg.org/#special-scheme
constexpr std::array<SpecialScheme, 6> special_schemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

}  // namespace

// https://url.spec.whatwg.org/#special-scheme
bool is_special_scheme(std::string_view scheme) {
  for (const SpecialScheme& special : special_schemes) {
    if (special.scheme == scheme) return true;
  }
  return false;
}

// https://url.spec.whatwg.org/#default-port
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const SpecialScheme& special : special_schemes) {
    if (special.scheme == scheme) return special.default_port;
  }
  return std::nullopt;
}

}  // namespace zek::url

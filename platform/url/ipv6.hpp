// IPv6 addresses in hosts, https://url.spec.whatwg.org/#concept-ipv6
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zek::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Parses the text between the brackets. Fails with parse_error::invalid_ipv6_address.
std::expected<Ipv6Address, std::string_view> parse_ipv6(std::string_view input);

// Without the brackets, which the host serializer adds.
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace zek::url

// IPv4 addresses in hosts, https://url.spec.whatwg.org/#concept-ipv4
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zek::url {

using Ipv4Address = std::uint32_t;

bool ends_in_a_number(std::string_view input);

// Fails with the text parse_error::invalid_ipv4_address.
std::expected<Ipv4Address, std::string_view> parse_ipv4(std::string_view input);

std::string serialize_ipv4(Ipv4Address address);

}  // namespace zek::url

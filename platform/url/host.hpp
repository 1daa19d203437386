// Hosts, https://url.spec.whatwg.org/#hosts-(domains-and-ip-addresses)
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "platform/url/ipv4.hpp"
#include "platform/url/ipv6.hpp"

namespace zek::url {

// A domain, an opaque host and the empty host are all held as their text, which is also
// their serialization.
using Host = std::variant<std::string, Ipv4Address, Ipv6Address>;

// The host parser's isOpaque: hosts of non-special URLs are opaque.
enum class HostKind { domain, opaque };

// Takes the host text as well-formed UTF-8, fails with one of the parse_error texts.
std::expected<Host, std::string_view> parse_host(std::string_view input, HostKind kind);

std::string serialize_host(Host&& host);

}  // namespace zek::url

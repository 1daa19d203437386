// The texts with which URL parsing fails. Callers show them to pages and in logs, so they
// are fixed: lower case, no final full stop.
#pragma once

#include <string_view>

namespace zek::url::parse_error {

inline constexpr std::string_view empty_host = "empty host";
inline constexpr std::string_view invalid_port = "invalid port number";
inline constexpr std::string_view invalid_ipv4_address = "invalid IPv4 address";
inline constexpr std::string_view invalid_ipv6_address = "invalid IPv6 address";
inline constexpr std::string_view invalid_domain_character = "invalid domain character";
inline constexpr std::string_view invalid_international_domain_name =
    "invalid international domain name";
inline constexpr std::string_view relative_url_without_base = "relative URL without a base";
inline constexpr std::string_view relative_url_with_cannot_be_a_base_base =
    "relative URL with a cannot-be-a-base base";

}  // namespace zek::url::parse_error

// Domain to ASCII, https://url.spec.whatwg.org/#concept-domain-to-ascii
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zek::url {

// Takes the domain as the host parser has percent-decoded it, still as UTF-8 bytes (which
// need not be well-formed), with beStrict false. Fails with
// parse_error::invalid_international_domain_name or parse_error::invalid_domain_character.
std::expected<std::string, std::string_view> domain_to_ascii(std::string_view domain);

}  // namespace zek::url

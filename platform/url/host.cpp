#include "platform/url/host.hpp"

#include "platform/url/code_points.hpp"
#include "platform/url/domain_to_ascii.hpp"
#include "platform/url/parse_error.hpp"
#include "platform/url/percent_encoding.hpp"

namespace zek::url {

namespace {

// https://url.spec.whatwg.org/#concept-opaque-host-parser
std::expected<Host, std::string_view> parse_opaque_host(std::string_view input) {
  // 1. If input contains a forbidden host code point, host-invalid-code-point validation
  // error, return failure.
  // NOTE: the forbidden host code points are ASCII, so looking at bytes is enough.
  for (unsigned char c : input) {
    if (is_forbidden_host_code_point(c)) {
      return std::unexpected(parse_error::invalid_domain_character);
    }
  }

  // 4. Return the result of running UTF-8 percent-encode on input using the C0 control
  // percent-encode set.
  std::string output;
  append_percent_encoded(output, input, PercentEncodeSet::c0_control);
  return Host{std::move(output)};
}

}  // namespace

// https://url.spec.whatwg.org/#concept-host-parser
std::expected<Host, std::string_view> parse_host(std::string_view input, HostKind kind) {
  // 1. If input starts with U+005B ([), then:
  if (input.starts_with('[')) {
    // 1. If input does not end with U+005D (]), IPv6-unclosed validation error, return failure.
    if (input.size() < 2 || !input.ends_with(']')) {
      return std::unexpected(parse_error::invalid_ipv6_address);
    }
    // 2. Return the result of IPv6 parsing input with its leading U+005B ([) and trailing
    // U+005D (]) removed.
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(address.error());
    return Host{*address};
  }

  // 2. If isOpaque is true, then return the result of opaque-host parsing input.
  if (kind == HostKind::opaque) return parse_opaque_host(input);

  // 3. Assert: input is not the empty string.

  // 4. Let domain be the result of running UTF-8 decode without BOM on the percent-decoding
  // of input.
  // NOTE: domain to ASCII decodes, and only text that is not ASCII needs it.
  std::string decoded;
  if (input.find('%') != std::string_view::npos) {
    decoded = percent_decode(input);
    input = decoded;
  }

  // 5. Let asciiDomain be the result of running domain to ASCII with domain and false.
  // 6. If asciiDomain is failure, then return failure.
  auto ascii_domain = domain_to_ascii(input);
  if (!ascii_domain) return std::unexpected(ascii_domain.error());

  // 7. If asciiDomain ends in a number, then return the result of IPv4 parsing asciiDomain.
  if (ends_in_a_number(*ascii_domain)) {
    auto address = parse_ipv4(*ascii_domain);
    if (!address) return std::unexpected(address.error());
    return Host{*address};
  }

  // 8. Return asciiDomain.
  return Host{std::move(*ascii_domain)};
}

// https://url.spec.whatwg.org/#concept-host-serializer
std::string serialize_host(Host&& host) {
  // 1. If host is an IPv4 address, return the result of running the IPv4 serializer on host.
  if (const auto* ipv4 = std::get_if<Ipv4Address>(&host)) return serialize_ipv4(*ipv4);
  // 2. Otherwise, if host is an IPv6 address, return U+005B ([), followed by the result of
  // running the IPv6 serializer on host, followed by U+005D (]).
  if (const auto* ipv6 = std::get_if<Ipv6Address>(&host)) return "[" + serialize_ipv6(*ipv6) + "]";
  // 3. Otherwise, host is a domain, opaque host, or empty host, return host.
  return std::move(std::get<std::string>(host));
}

}  // namespace zek::url

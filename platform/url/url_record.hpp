// The URL record, https://url.spec.whatwg.org/#concept-url
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zek::url {

// The fields carry the standard's names. Every text in a parsed record is ASCII: the parser
// percent-encodes or IDNA-encodes everything else.
struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  // The serialized host; a host is only ever read back in its serialized form. Null when
  // the URL has no host.
  std::optional<std::string> host;
  // Null for no port and for the scheme's default port.
  std::optional<std::uint16_t> port;
  // Either a list of path segments or an opaque path.
  std::variant<std::vector<std::string>, std::string> path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // https://url.spec.whatwg.org/#url-opaque-path
  bool has_opaque_path() const { return std::holds_alternative<std::string>(path); }
};

// https://url.spec.whatwg.org/#special-scheme
bool is_special_scheme(std::string_view scheme);

// https://url.spec.whatwg.org/#default-port
std::optional<std::uint16_t> default_port(std::string_view scheme);

// https://url.spec.whatwg.org/#concept-url-serializer (exclude fragment false)
std::string serialize_url(const UrlRecord& url);

// https://url.spec.whatwg.org/#url-path-serializer
std::string serialize_path(const UrlRecord& url);

}  // namespace zek::url

// The URL record, https://url.spec.whatwg.org/#concept-url
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  // The path as the URL path serializer gives it: an opaque path as it is, a list of path
  // segments as "/" before each segment (segments never hold "/", so the list is kept
  // exactly; the empty list is the empty string).
  std::string path;
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // https://url.spec.whatwg.org/#url-opaque-path
  bool has_opaque_path() const { return opaque_path; }
};

// https://url.spec.whatwg.org/#special-scheme; not_special for every other scheme.
enum class SchemeKind { not_special, ftp, file, http, https, ws, wss };

SchemeKind scheme_kind(std::string_view scheme);

// https://url.spec.whatwg.org/#special-scheme
inline bool is_special_scheme(std::string_view scheme) {
  return scheme_kind(scheme) != SchemeKind::not_special;
}

// https://url.spec.whatwg.org/#default-port
std::optional<std::uint16_t> default_port(SchemeKind kind);

// https://url.spec.whatwg.org/#concept-url-serializer (exclude fragment false)
std::string serialize_url(const UrlRecord& url);

}  // namespace zek::url

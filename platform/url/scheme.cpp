// Special schemes and their default ports.
#include "platform/url/url_record.hpp"

namespace zek::url {

// https://url.spec.whatwg.org/#special-scheme
SchemeKind scheme_kind(std::string_view scheme) {
  // The comparisons are exact and case-sensitive, so "HTTP" gives not_special.
  if (scheme == "http") return SchemeKind::http;
  if (scheme == "https") return SchemeKind::https;
  if (scheme == "file") return SchemeKind::file;
  if (scheme == "ws") return SchemeKind::ws;
  if (scheme == "wss") return SchemeKind::wss;
  if (scheme == "ftp") return SchemeKind::ftp;
  return SchemeKind::not_special;
}

// https://url.spec.whatwg.org/#default-port
std::optional<std::uint16_t> default_port(SchemeKind kind) {
  switch (kind) {
    case SchemeKind::ftp: return 21;
    case SchemeKind::http: return 80;
    case SchemeKind::https: return 443;
    case SchemeKind::ws: return 80;
    case SchemeKind::wss: return 443;
    // file is special but has no default port, so it returns nullopt like a scheme that is not
    // special.
    case SchemeKind::file:
    case SchemeKind::not_special: return std::nullopt;
  }
  // Reached only for a value outside the listed enumerators.
  return std::nullopt;
}

}  // namespace zek::url

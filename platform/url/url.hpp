// URLs as browsers read them: the WHATWG URL Standard's basic URL parser and serializer.
//
// Who uses it:
// - the desktop shell parses the configured server address and the addresses that pages
//   hand to the panel view, and opens them in their normalised form (href());
// - the updates parse the endpoint addresses and the download addresses of release
//   manifests; href() is the address that is requested.
// A parse failure carries a short error text (parse_error.hpp lists them) that callers pass
// on to pages and logs unchanged.
//
//   auto url = zek::url::parse("  HTTP://Example.COM:80/a/../b?q#f ");
//   url->href();      // "http://example.com/b?q#f"
//   url->host();      // "example.com"
//   zek::url::parse("127.0.0.1:8080").error();   // "relative URL without a base"
//
// Everything in a parsed URL is ASCII: non-ASCII text is percent-encoded, and domains are
// converted to ASCII by UTS #46 (IDNA). The functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/url/url_record.hpp"

namespace zek::url {

class Url;

// Parses input (UTF-8; ill-formed sequences read as U+FFFD) as an absolute URL, or as a
// URL relative to base when a base is given. Leading and trailing C0 controls and spaces
// are dropped, tabs and newlines anywhere are removed. The error is the failure's text:
// "empty host", "invalid port number", "invalid IPv4 address", "invalid IPv6 address",
// "invalid domain character", "invalid international domain name",
// "relative URL without a base" or "relative URL with a cannot-be-a-base base".
std::expected<Url, std::string> parse(std::string_view input, const Url* base = nullptr);

// A parsed URL. The component functions return what the URL Standard's URL class returns
// for the attributes of the same names.
class Url {
 public:
  // The whole URL, serialized; feed this to HTTP requests and web views.
  std::string href() const;
  // The scheme followed by ":", e.g. "https:".
  std::string protocol() const;
  // The scheme alone, lower case, e.g. "https".
  std::string_view scheme() const { return record_.scheme; }
  // Percent-encoded; empty when absent.
  std::string username() const { return record_.username; }
  std::string password() const { return record_.password; }
  // Host and port as "example.com:8080"; empty for a URL without a host.
  std::string host() const;
  // The host alone; IPv6 addresses in brackets.
  std::string hostname() const;
  // The port as decimal text; empty when absent or the scheme's default.
  std::string port() const;
  // The path; for a URL with an opaque path (such as "mailto:x@y") the opaque text.
  std::string pathname() const;
  // "?" followed by the query, or empty when the query is absent or empty.
  std::string search() const;
  // "#" followed by the fragment, or empty when the fragment is absent or empty.
  std::string hash() const;
  // The serialized origin, e.g. "https://example.com:8080"; "null" for opaque origins
  // (file URLs, non-special schemes, data: and the like).
  std::string origin() const;

  // http, https, ws, wss, ftp and file are the special schemes.
  bool is_special() const { return is_special_scheme(record_.scheme); }
  bool has_opaque_path() const { return record_.has_opaque_path(); }
  // The port, absent when the URL has none or the scheme's default port.
  std::optional<std::uint16_t> port_number() const { return record_.port; }

  // The URL record with the standard's fields.
  const UrlRecord& record() const { return record_; }

 private:
  friend std::expected<Url, std::string> parse(std::string_view input, const Url* base);

  // Only parse can name it, so only parse makes a Url.
  struct Key {
    explicit Key() = default;
  };

 public:
  // For parse, which fills the record in where its result holds it.
  explicit Url(Key) {}

 private:
  UrlRecord record_;
};

}  // namespace zek::url

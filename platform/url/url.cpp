#include "platform/url/url.hpp"

#include "platform/url/parser.hpp"

namespace zek::url {

namespace {

// https://html.spec.whatwg.org/multipage/browsers.html#ascii-serialisation-of-an-origin
// for the tuple origin of a URL with a host.
std::string serialize_tuple_origin(const UrlRecord& url) {
  std::string output = url.scheme + "://" + url.host.value_or("");
  if (url.port) output += ":" + std::to_string(*url.port);
  return output;
}

// https://url.spec.whatwg.org/#concept-url-origin, serialized
std::string serialize_origin(const UrlRecord& url) {
  // "blob": if url's blob URL entry is non-null ... (there are no blob URL entries here).
  if (url.scheme == "blob") {
    // 2. Let pathURL be the result of parsing the result of URL path serializing url.
    UrlRecord path_url;
    const bool parsed = basic_url_parse(url.path, nullptr, path_url).has_value();
    // 3. If pathURL is failure, then return a new opaque origin.
    // 4. If pathURL's scheme is "http" or "https", then return pathURL's origin.
    if (parsed && (path_url.scheme == "http" || path_url.scheme == "https")) {
      return serialize_tuple_origin(path_url);
    }
    // 5. Return a new opaque origin.
    return "null";
  }
  // "ftp", "http", "https", "ws", "wss": return the tuple origin (url's scheme, url's host,
  // url's port, null).
  if (url.scheme == "ftp" || url.scheme == "http" || url.scheme == "https" ||
      url.scheme == "ws" || url.scheme == "wss") {
    return serialize_tuple_origin(url);
  }
  // "file": unfortunate as it is, this is left as an exercise to the reader; when in doubt,
  // return a new opaque origin. Otherwise: return a new opaque origin.
  return "null";
}

}  // namespace

std::expected<Url, std::string> parse(std::string_view input, const Url* base) {
  // The record is parsed where the result keeps it, with one return, so nothing is moved.
  std::expected<Url, std::string> url(std::in_place, Url::Key{});
  auto parsed = basic_url_parse(input, base != nullptr ? &base->record_ : nullptr, url->record_);
  if (!parsed) url = std::unexpected(std::string(parsed.error()));
  return url;
}

// https://url.spec.whatwg.org/#dom-url-href
std::string Url::href() const { return serialize_url(record_); }

// https://url.spec.whatwg.org/#dom-url-protocol
std::string Url::protocol() const { return record_.scheme + ":"; }

// https://url.spec.whatwg.org/#dom-url-host
std::string Url::host() const {
  // 1.-2. If url's host is null, then return the empty string.
  if (!record_.host) return {};
  // 3. If url's port is null, return url's host, serialized.
  if (!record_.port) return *record_.host;
  // 4. Return url's host, serialized, followed by U+003A (:) and url's port, serialized.
  return *record_.host + ":" + std::to_string(*record_.port);
}

// https://url.spec.whatwg.org/#dom-url-hostname
std::string Url::hostname() const { return record_.host.value_or(""); }

// https://url.spec.whatwg.org/#dom-url-port
std::string Url::port() const {
  return record_.port ? std::to_string(*record_.port) : std::string();
}

// https://url.spec.whatwg.org/#dom-url-pathname
std::string Url::pathname() const { return record_.path; }

// https://url.spec.whatwg.org/#dom-url-search
std::string Url::search() const {
  // 1. If this's URL's query is either null or the empty string, then return the empty string.
  if (!record_.query || record_.query->empty()) return {};
  // 2. Return U+003F (?), followed by this's URL's query.
  return "?" + *record_.query;
}

// https://url.spec.whatwg.org/#dom-url-hash
std::string Url::hash() const {
  // 1. If this's URL's fragment is either null or the empty string, then return the empty
  // string.
  if (!record_.fragment || record_.fragment->empty()) return {};
  // 2. Return U+0023 (#), followed by this's URL's fragment.
  return "#" + *record_.fragment;
}

// https://url.spec.whatwg.org/#dom-url-origin
std::string Url::origin() const { return serialize_origin(record_); }

}  // namespace zek::url

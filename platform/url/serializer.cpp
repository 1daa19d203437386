// Serializing URL records.
#include <charconv>
#include <string>

#include "platform/url/url_record.hpp"

namespace zek::url {

namespace {

// The decimal digits of a port.
std::string_view port_digits(std::uint16_t port, char (&digits)[5]) {
  return {digits, std::to_chars(digits, digits + sizeof digits, port).ptr};
}

}  // namespace

// https://url.spec.whatwg.org/#concept-url-serializer
// NOTE: the length is summed first, so that output is allocated once.
std::string serialize_url(const UrlRecord& url) {
  const bool credentials = !url.username.empty() || !url.password.empty();
  char digits[5];
  const std::string_view port = url.port ? port_digits(*url.port, digits) : std::string_view();
  // Step 3's "/." before a path whose first segment is empty when there is no host.
  const bool dot_before_path = !url.host && !url.opaque_path && url.path.starts_with("//");

  std::size_t length = url.scheme.size() + 1 + (dot_before_path ? 2 : 0) + url.path.size();
  if (url.host) {
    length += 2 + url.host->size() + (url.port ? 1 + port.size() : 0);
    if (credentials) {
      length += url.username.size() + 1 + (url.password.empty() ? 0 : 1 + url.password.size());
    }
  }
  if (url.query) length += 1 + url.query->size();
  if (url.fragment) length += 1 + url.fragment->size();

  std::string output;
  output.reserve(length);

  // 1. Let output be url's scheme and U+003A (:) concatenated.
  output += url.scheme;
  output += ':';

  // 2. If url's host is non-null:
  if (url.host) {
    // 1. Append "//" to output.
    output += "//";
    // 2. If url includes credentials, then:
    if (credentials) {
      // 1. Append url's username to output.
      output += url.username;
      // 2. If url's password is not the empty string, then append U+003A (:), followed by
      // url's password, to output.
      if (!url.password.empty()) {
        output += ':';
        output += url.password;
      }
      // 3. Append U+0040 (@) to output.
      output += '@';
    }
    // 3. Append url's host, serialized, to output.
    output += *url.host;
    // 4. If url's port is non-null, append U+003A (:) followed by url's port, serialized,
    // to output.
    if (url.port) {
      output += ':';
      output += port;
    }
  }

  // 3. If url's host is null, url does not have an opaque path, url's path's size is greater
  // than 1, and url's path[0] is the empty string, then append U+002F (/) followed by
  // U+002E (.) to output.
  if (dot_before_path) output += "/.";

  // 4. Append the result of URL path serializing url to output.
  output += url.path;

  // 5. If url's query is non-null, append U+003F (?), followed by url's query, to output.
  if (url.query) {
    output += '?';
    output += *url.query;
  }

  // 6. If exclude fragment is false and url's fragment is non-null, then append U+0023 (#),
  // followed by url's fragment, to output.
  if (url.fragment) {
    output += '#';
    output += *url.fragment;
  }

  // 7. Return output.
  return output;
}

}  // namespace zek::url

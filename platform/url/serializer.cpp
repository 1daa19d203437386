// Serializing URL records.
#include <cstring>
#include <string>

#include "platform/url/url_record.hpp"

namespace zek::url {

namespace {

// The decimal digits of a port.
std::string_view port_digits(std::uint16_t port, char (&digits)[5]) {
  std::size_t first = sizeof digits;
  do {
    digits[--first] = static_cast<char>('0' + port % 10);
    port /= 10;
  } while (port != 0);
  return std::string_view(digits + first, sizeof digits - first);
}

}  // namespace

// https://url.spec.whatwg.org/#concept-url-serializer
// NOTE: the length is summed first, so that output is allocated once and written in place.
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

  std::string output(length, '\0');
  char* out = output.data();
  const auto append = [&out](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    out += text.size();
  };

  // 1. Let output be url's scheme and U+003A (:) concatenated.
  append(url.scheme);
  append(":");

  // 2. If url's host is non-null:
  if (url.host) {
    // 1. Append "//" to output.
    append("//");
    // 2. If url includes credentials, then:
    if (credentials) {
      // 1. Append url's username to output.
      append(url.username);
      // 2. If url's password is not the empty string, then append U+003A (:), followed by
      // url's password, to output.
      if (!url.password.empty()) {
        append(":");
        append(url.password);
      }
      // 3. Append U+0040 (@) to output.
      append("@");
    }
    // 3. Append url's host, serialized, to output.
    append(*url.host);
    // 4. If url's port is non-null, append U+003A (:) followed by url's port, serialized,
    // to output.
    if (url.port) {
      append(":");
      append(port);
    }
  }

  // 3. If url's host is null, url does not have an opaque path, url's path's size is greater
  // than 1, and url's path[0] is the empty string, then append U+002F (/) followed by
  // U+002E (.) to output.
  if (dot_before_path) append("/.");

  // 4. Append the result of URL path serializing url to output.
  append(url.path);

  // 5. If url's query is non-null, append U+003F (?), followed by url's query, to output.
  if (url.query) {
    append("?");
    append(*url.query);
  }

  // 6. If exclude fragment is false and url's fragment is non-null, then append U+0023 (#),
  // followed by url's fragment, to output.
  if (url.fragment) {
    append("#");
    append(*url.fragment);
  }

  // 7. Return output.
  return output;
}

}  // namespace zek::url

// Serializing URL records.
#include "platform/url/url_record.hpp"

namespace zek::url {

// https://url.spec.whatwg.org/#url-path-serializer
std::string serialize_path(const UrlRecord& url) {
  // 1. If url has an opaque path, then return url's path.
  if (const auto* opaque = std::get_if<std::string>(&url.path)) return *opaque;
  // 2. Let output be the empty string.
  std::string output;
  // 3. For each segment of url's path: append U+002F (/) followed by segment to output.
  for (const std::string& segment : std::get<std::vector<std::string>>(url.path)) {
    output.push_back('/');
    output += segment;
  }
  // 4. Return output.
  return output;
}

// https://url.spec.whatwg.org/#concept-url-serializer
std::string serialize_url(const UrlRecord& url) {
  // 1. Let output be url's scheme and U+003A (:) concatenated.
  std::string output = url.scheme + ":";

  // 2. If url's host is non-null:
  if (url.host) {
    // 1. Append "//" to output.
    output += "//";
    // 2. If url includes credentials, then:
    if (!url.username.empty() || !url.password.empty()) {
      // 1. Append url's username to output.
      output += url.username;
      // 2. If url's password is not the empty string, then append U+003A (:), followed by
      // url's password, to output.
      if (!url.password.empty()) output += ":" + url.password;
      // 3. Append U+0040 (@) to output.
      output.push_back('@');
    }
    // 3. Append url's host, serialized, to output.
    output += *url.host;
    // 4. If url's port is non-null, append U+003A (:) followed by url's port, serialized,
    // to output.
    if (url.port) output += ":" + std::to_string(*url.port);
  }

  // 3. If url's host is null, url does not have an opaque path, url's path's size is greater
  // than 1, and url's path[0] is the empty string, then append U+002F (/) followed by
  // U+002E (.) to output.
  if (!url.host && !url.has_opaque_path()) {
    const auto& segments = std::get<std::vector<std::string>>(url.path);
    if (segments.size() > 1 && segments[0].empty()) output += "/.";
  }

  // 4. Append the result of URL path serializing url to output.
  output += serialize_path(url);

  // 5. If url's query is non-null, append U+003F (?), followed by url's query, to output.
  if (url.query) output += "?" + *url.query;

  // 6. If exclude fragment is false and url's fragment is non-null, then append U+0023 (#),
  // followed by url's fragment, to output.
  if (url.fragment) output += "#" + *url.fragment;

  // 7. Return output.
  return output;
}

}  // namespace zek::url

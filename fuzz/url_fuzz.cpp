// libFuzzer target for zek::url::parse. Beyond crashes and sanitizer reports it checks what
// the header promises: a parsed URL is ASCII and its href parses again to the same href; a
// failure carries one of the documented texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/check.hpp"
#include "fuzz/support/documented_errors.hpp"
#include "platform/url/url.hpp"

namespace {

using zek::fuzz::fail;

void check(const std::expected<zek::url::Url, std::string>& url) {
  if (!url) {
    if (!zek::fuzz::is_url_error(url.error())) fail("undocumented error text", url.error());
    return;
  }
  const std::string href = url->href();
  for (unsigned char c : href) {
    if (c > 0x7F) fail("href is not ASCII", href);
  }
  auto again = zek::url::parse(href);
  if (!again) fail("href does not parse again", href + " (" + again.error() + ")");
  if (again->href() != href) fail("href changes when parsed again", href + " -> " + again->href());
}

const zek::url::Url& fixed_base(std::string_view text) {
  auto url = zek::url::parse(text);
  if (!url) fail("fixed base does not parse", text);
  return *new zek::url::Url(std::move(*url));  // lives as long as the process
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zek::url::Url& http_base = fixed_base("https://user:pass@example.com:8080/dir/file?query#fragment");
  static const zek::url::Url& file_base = fixed_base("file:///C:/dir/file?query");
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(zek::url::parse(input));
  check(zek::url::parse(input, &http_base));
  check(zek::url::parse(input, &file_base));
  return 0;
}

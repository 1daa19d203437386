// The basic URL parser, https://url.spec.whatwg.org/#concept-basic-url-parser
#pragma once

#include <expected>
#include <string_view>

#include "platform/url/url_record.hpp"

namespace zek::url {

// Runs with no state override; input is UTF-8, url a new URL that the parser fills in (it is
// the standard's result, not its url argument). Fails with one of the parse_error texts.
std::expected<void, std::string_view> basic_url_parse(std::string_view input,
                                                      const UrlRecord* base, UrlRecord& url);

}  // namespace zek::url

// The basic URL parser, https://url.spec.whatwg.org/#concept-basic-url-parser
#pragma once

#include <expected>
#include <string_view>

#include "platform/url/url_record.hpp"

namespace zek::url {

// Runs with no url and no state override; input is UTF-8. Fails with one of the
// parse_error texts.
std::expected<UrlRecord, std::string_view> basic_url_parse(std::string_view input,
                                                           const UrlRecord* base);

}  // namespace zek::url

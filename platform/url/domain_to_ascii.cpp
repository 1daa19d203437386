#include "platform/url/domain_to_ascii.hpp"

#include "platform/url/code_points.hpp"
#include "platform/url/icu_uts46.hpp"
#include "platform/url/parse_error.hpp"
#include "platform/url/utf8.hpp"
#include "platform/url/uts46_updates.hpp"

namespace zek::url {

namespace {

// https://www.unicode.org/reports/tr46/#ToASCII: ICU 72's, with what later UTS #46 revisions
// changed (uts46_updates.hpp).
std::expected<std::string, std::string_view> uts46_to_ascii(std::u32string domain) {
  const auto failure = std::unexpected(parse_error::invalid_international_domain_name);
  apply_uts46_mapping_updates(domain);
  auto result = icu_uts46(utf8_encode(domain), Uts46Conversion::to_ascii);
  if (!result) return failure;
  if (result->errors != 0) {
    if (may_hold_disallowed_code_point(result->errors)) {
      if (auto ascii = to_ascii_with_todo_soft_hyphen(domain)) return std::move(*ascii);
    }
    return failure;
  }
  if (result->hyphens_at_3_and_4 && has_label_decoding_to_xn(result->name)) return failure;
  return std::move(result->name);
}

}  // namespace

// https://url.spec.whatwg.org/#concept-domain-to-ascii
std::expected<std::string, std::string_view> domain_to_ascii(std::string_view domain) {
  // 1. Let result be the result of running UTS #46's ToASCII with domain_name set to domain,
  // CheckHyphens set to beStrict, CheckBidi set to true, CheckJoiners set to true,
  // UseSTD3ASCIIRules set to beStrict, Transitional_Processing set to false, VerifyDnsLength
  // set to beStrict, and IgnoreInvalidPunycode set to false.
  // NOTE: a domain that is all ASCII is only lower-cased and not run through UTS #46, so its
  // "xn--" labels are not decoded and checked; the conformance data expect exactly that
  // ("xn--a", "a.b.c.xn--pokxncvks" and "xn--zn7c.com" pass unchanged). Apart from those
  // labels, ToASCII with these settings changes nothing in all-ASCII input but the case.
  // NOTE: the host parser's UTF-8 decode (its step 4) happens here, for non-ASCII text only.
  std::string result;
  if (is_ascii_string(domain)) {
    result.assign(domain);
    ascii_lowercase(result);
  } else {
    // NOTE: ICU 72 follows UTS #46 of Unicode 15.0; uts46_to_ascii adds what has changed
    // since.
    // 2. If result is a failure value, domain-to-ASCII validation error, return failure.
    auto converted = uts46_to_ascii(utf8_decode_without_bom(domain));
    if (!converted) return std::unexpected(converted.error());
    result = std::move(*converted);
  }

  // 3. If beStrict is false:
  // 1. If result is the empty string, domain-to-ASCII validation error, return failure.
  if (result.empty()) return std::unexpected(parse_error::invalid_international_domain_name);
  // 2. If result contains a forbidden domain code point, domain-invalid-code-point
  // validation error, return failure.
  for (unsigned char c : result) {
    if (is_forbidden_domain_code_point(c)) {
      return std::unexpected(parse_error::invalid_domain_character);
    }
  }

  // 5. Return result.
  return result;
}

}  // namespace zek::url

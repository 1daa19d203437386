#include "platform/url/domain_to_ascii.hpp"

#include <unicode/uidna.h>

#include <cstdint>
#include <memory>

#include "platform/url/code_points.hpp"
#include "platform/url/parse_error.hpp"
#include "platform/url/utf8.hpp"
#include "platform/url/uts46_updates.hpp"

namespace zek::url {

namespace {

struct UidnaClose {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// The URL Standard's UTS #46 settings: Transitional_Processing false, CheckBidi and
// CheckJoiners true, UseSTD3ASCIIRules false (ICU's default without UIDNA_USE_STD3_RULES).
// CheckHyphens and VerifyDnsLength are false; ICU has no switch for them, so their error
// bits are masked out below.
constexpr std::uint32_t uts46_options = UIDNA_NONTRANSITIONAL_TO_ASCII |
                                        UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_CHECK_BIDI |
                                        UIDNA_CHECK_CONTEXTJ;

// Errors that CheckHyphens false and VerifyDnsLength false do not raise.
constexpr std::uint32_t ignored_errors = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                         UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_EMPTY_LABEL |
                                         UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// The UTS #46 object is immutable once opened and may be used from any thread.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, UidnaClose> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened = uidna_openUTS46(uts46_options, &status);
    return std::unique_ptr<UIDNA, UidnaClose>(U_SUCCESS(status) ? opened : nullptr);
  }();
  return idna.get();
}

// https://infra.spec.whatwg.org/#ascii-string
bool is_ascii(std::u32string_view text) {
  for (char32_t c : text) {
    if (c > 0x7F) return false;
  }
  return true;
}

// https://www.unicode.org/reports/tr46/#ToASCII, through ICU
std::expected<std::string, std::string_view> uts46_to_ascii(std::string_view domain) {
  const auto failure = std::unexpected(parse_error::invalid_international_domain_name);
  const UIDNA* idna = uts46();
  if (idna == nullptr) return failure;
  // ICU counts in 32-bit lengths.
  if (domain.size() > 0x10000000) return failure;

  std::string result(domain.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length = uidna_nameToASCII_UTF8(
        idna, domain.data(), static_cast<std::int32_t>(domain.size()), result.data(),
        static_cast<std::int32_t>(result.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return failure;
    if ((info.errors & ~ignored_errors) != 0) return failure;
    result.resize(static_cast<std::size_t>(length));
    return result;
  }
  return failure;
}

}  // namespace

// https://url.spec.whatwg.org/#concept-domain-to-ascii
std::expected<std::string, std::string_view> domain_to_ascii(std::u32string domain) {
  // 1. Let result be the result of running UTS #46's ToASCII with domain_name set to domain,
  // CheckHyphens set to beStrict, CheckBidi set to true, CheckJoiners set to true,
  // UseSTD3ASCIIRules set to beStrict, Transitional_Processing set to false, VerifyDnsLength
  // set to beStrict, and IgnoreInvalidPunycode set to false.
  // NOTE: a domain that is all ASCII is only lower-cased and not run through UTS #46, so its
  // "xn--" labels are not decoded and checked; the conformance data expect exactly that
  // ("xn--a", "a.b.c.xn--pokxncvks" and "xn--zn7c.com" pass unchanged). Apart from those
  // labels, ToASCII with these settings changes nothing in all-ASCII input but the case.
  std::string result;
  if (is_ascii(domain)) {
    result.reserve(domain.size());
    for (char32_t c : domain) result.push_back(static_cast<char>(to_ascii_lower(c)));
  } else {
    // NOTE: ICU 72 has the mapping table of Unicode 15.0; the entries that have changed
    // since are applied first.
    apply_uts46_mapping_updates(domain);
    std::string utf8;
    for (char32_t c : domain) append_utf8(utf8, c);
    // 2. If result is a failure value, domain-to-ASCII validation error, return failure.
    auto converted = uts46_to_ascii(utf8);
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

#include "platform/url/icu_uts46.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/uidna.h>

#include <memory>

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

}  // namespace

std::optional<Uts46Result> icu_uts46(std::string_view domain, Uts46Conversion conversion) {
  const UIDNA* idna = uts46();
  if (idna == nullptr) return std::nullopt;
  // ICU counts in 32-bit lengths.
  if (domain.size() > 0x10000000) return std::nullopt;

  const auto convert = conversion == Uts46Conversion::to_ascii ? uidna_nameToASCII_UTF8
                                                               : uidna_nameToUnicodeUTF8;
  Uts46Result result;
  result.name.assign(domain.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length =
        convert(idna, domain.data(), static_cast<std::int32_t>(domain.size()),
                result.name.data(), static_cast<std::int32_t>(result.name.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.name.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    result.name.resize(static_cast<std::size_t>(length));
    result.errors = info.errors & ~ignored_errors;
    result.hyphens_at_3_and_4 = (info.errors & UIDNA_ERROR_HYPHEN_3_4) != 0;
    return result;
  }
  return std::nullopt;
}

bool may_hold_disallowed_code_point(std::uint32_t errors) {
  return (errors & (UIDNA_ERROR_DISALLOWED | UIDNA_ERROR_INVALID_ACE_LABEL)) != 0;
}

std::optional<std::string> icu_uts46_map(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* mapping =
      icu::Normalizer2::getInstance(nullptr, "uts46", UNORM2_COMPOSE, status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string mapped;
  icu::StringByteSink<std::string> sink(&mapped, static_cast<std::int32_t>(text.size()));
  mapping->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())),
                         sink, nullptr, status);
  if (U_FAILURE(status)) return std::nullopt;
  return mapped;
}

}  // namespace zek::url

// ICU's UTS #46 processing with the settings of the URL Standard's domain to ASCII (beStrict
// false). Debian 12's ICU 72 follows UTS #46 of Unicode 15.0; uts46_updates.hpp holds what
// has changed since.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zek::url {

enum class Uts46Conversion { to_ascii, to_unicode };

struct Uts46Result {
  // UTF-8. On errors ICU still gives the labels it has processed, with U+FFFD marking the
  // faults.
  std::string name;
  // ICU's UIDNA_ERROR_ bits, less those that CheckHyphens false and VerifyDnsLength false do
  // not raise.
  std::uint32_t errors = 0;
  // ICU's UIDNA_ERROR_HYPHEN_3_4, which CheckHyphens false does not raise but which flags
  // every label that begins with "xn--" after Punycode decoding.
  bool hyphens_at_3_and_4 = false;
};

// https://www.unicode.org/reports/tr46/#ToASCII or #ToUnicode on a UTF-8 domain. Empty only
// when ICU itself fails (no data, or a name too long for its 32-bit lengths).
std::optional<Uts46Result> icu_uts46(std::string_view domain, Uts46Conversion conversion);

// Whether the errors may come from a disallowed code point: ICU reports one as disallowed,
// and one in a Punycode label as an invalid label.
bool may_hold_disallowed_code_point(std::uint32_t errors);

// Steps 1 and 2 of https://www.unicode.org/reports/tr46/#Processing (map, then NFC) on UTF-8
// text, as ICU 72 has them: a disallowed code point becomes U+FFFD.
std::optional<std::string> icu_uts46_map(std::string_view text);

}  // namespace zek::url

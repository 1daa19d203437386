#include "platform/url/uts46_updates.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/url/code_points.hpp"
#include "platform/url/icu_uts46.hpp"
#include "platform/url/punycode.hpp"
#include "platform/url/utf8.hpp"

namespace zek::url {

namespace {

// One run of code points that the current table maps (first + offset) or ignores.
struct MappingUpdate {
  char32_t first;
  char32_t last;
  bool ignored;
  std::int32_t offset;
};

// Derived by comparing, code point by code point, ICU 72's UTS #46 processing with the
// IDNA mapping table of Unicode 17.0 for every code point that Unicode 15.0 assigns. Of
// those, only these differ (and U+1806, below). The capital sharp s follows UTS #46
// revision 31 (Unicode 15.1); the others follow revision 33 (Unicode 16.0), which dropped
// the exceptions kept for IDNA2003. Code points assigned after Unicode 15.0 stay unknown to
// ICU 72 and are refused.
constexpr std::array<MappingUpdate, 18> updates{{
    {0x04C0, 0x04C0, false, 0x04CF - 0x04C0},    // CYRILLIC LETTER PALOCHKA
    {0x10A0, 0x10C5, false, 0x2D00 - 0x10A0},    // GEORGIAN CAPITAL LETTERs AN..HOE
    {0x115F, 0x1160, true, 0},                   // HANGUL CHOSEONG and JUNGSEONG FILLER
    {0x17B4, 0x17B5, true, 0},                   // KHMER VOWEL INHERENT AQ and AA
    {0x180E, 0x180E, true, 0},                   // MONGOLIAN VOWEL SEPARATOR
    {0x1E9E, 0x1E9E, false, 0x00DF - 0x1E9E},    // LATIN CAPITAL LETTER SHARP S: ß, not ss
    {0x2061, 0x2063, true, 0},                   // FUNCTION APPLICATION..INVISIBLE SEPARATOR
    {0x206A, 0x206F, true, 0},                   // deprecated format characters
    {0x2132, 0x2132, false, 0x214E - 0x2132},    // TURNED CAPITAL F
    {0x2183, 0x2183, false, 0x2184 - 0x2183},    // ROMAN NUMERAL REVERSED ONE HUNDRED
    {0x3164, 0x3164, true, 0},                   // HANGUL FILLER
    {0xFFA0, 0xFFA0, true, 0},                   // HALFWIDTH HANGUL FILLER
    {0x1D173, 0x1D17A, true, 0},                 // MUSICAL SYMBOL BEGIN BEAM..END PHRASE
    {0x2F868, 0x2F868, false, 0x36FC - 0x2F868},  // CJK COMPATIBILITY IDEOGRAPHs whose
    {0x2F874, 0x2F874, false, 0x5F53 - 0x2F874},  // decompositions were corrected
    {0x2F91F, 0x2F91F, false, 0x243AB - 0x2F91F},
    {0x2F95F, 0x2F95F, false, 0x7AEE - 0x2F95F},
    {0x2F9BF, 0x2F9BF, false, 0x45D7 - 0x2F9BF},
}};

const MappingUpdate* find_update(char32_t c) {
  for (const MappingUpdate& update : updates) {
    if (c >= update.first && c <= update.last) return &update;
  }
  return nullptr;
}

constexpr char32_t todo_soft_hyphen = 0x1806;

// U+00A1 INVERTED EXCLAMATION MARK acts as U+1806 does in every check that ICU makes: both are
// valid in the current table, map to themselves, are NFC-inert starters, have Bidi_Class ON
// and Joining_Type U, and are no combining mark.
constexpr char32_t todo_soft_hyphen_stand_in = 0x00A1;

std::u32string with_stand_in(std::u32string text) {
  std::ranges::replace(text, todo_soft_hyphen, todo_soft_hyphen_stand_in);
  return text;
}

// https://infra.spec.whatwg.org/#strictly-split on U+002E (.)
template <typename Char>
std::vector<std::basic_string_view<Char>> split_labels(std::basic_string_view<Char> domain) {
  std::vector<std::basic_string_view<Char>> labels;
  for (std::size_t start = 0;;) {
    const std::size_t dot = domain.find(Char('.'), start);
    labels.push_back(domain.substr(start, dot - start));
    if (dot == domain.npos) return labels;
    start = dot + 1;
  }
}

// Steps 1 and 2 of https://www.unicode.org/reports/tr46/#Processing, with U+1806 valid: ICU
// maps the text between the soft hyphens. U+1806 is NFC-inert, so no mapping or composition
// reaches across it.
std::optional<std::u32string> map_with_todo_soft_hyphen(std::u32string_view domain) {
  std::u32string mapped;
  for (std::size_t start = 0;;) {
    const std::size_t end = domain.find(todo_soft_hyphen, start);
    auto piece = icu_uts46_map(utf8_encode(domain.substr(start, end - start)));
    if (!piece) return std::nullopt;
    mapped += utf8_decode_without_bom(*piece);
    if (end == domain.npos) return mapped;
    mapped.push_back(todo_soft_hyphen);
    start = end + 1;
  }
}

// A label on its way through to_ascii_with_todo_soft_hyphen.
struct Label {
  std::u32string text;
  // The "xn--" label as given when text is its decoding, which holds U+1806.
  std::optional<std::string> punycode;
};

}  // namespace

// https://www.unicode.org/reports/tr46/#IDNA_Mapping_Table, for the entries above
void apply_uts46_mapping_updates(std::u32string& domain) {
  std::size_t out = 0;
  for (char32_t c : domain) {
    const MappingUpdate* update = c < 0x04C0 ? nullptr : find_update(c);
    if (update == nullptr) {
      domain[out++] = c;
    } else if (!update->ignored) {
      domain[out++] = static_cast<char32_t>(static_cast<std::int32_t>(c) + update->offset);
    }
  }
  domain.resize(out);
}

// UTS #46 revision 31 (Unicode 15.1) added the validity criterion "If not CheckHyphens, the
// label must not begin with xn--", checked on the Punycode-decoded label. ICU 72 flags such a
// label only as having hyphens in the 3rd and 4th place, which CheckHyphens false does not
// raise. A newer ICU makes this unnecessary.
bool has_label_decoding_to_xn(std::string_view ascii_domain) {
  for (std::string_view label : split_labels(ascii_domain)) {
    if (!label.starts_with("xn--")) continue;
    const auto decoded = punycode_decode(label.substr(4));
    if (decoded && decoded->starts_with(U"xn--")) return true;
  }
  return false;
}

// UTS #46 revision 33 (Unicode 16.0) made U+1806 MONGOLIAN TODO SOFT HYPHEN valid; ICU 72
// disallows it, and no option changes that. So the domain is mapped around it, checked by ICU
// with a stand-in, and converted to ASCII here. A newer ICU makes this unnecessary.
// https://www.unicode.org/reports/tr46/#ToASCII
std::optional<std::string> to_ascii_with_todo_soft_hyphen(std::u32string_view domain) {
  // 1.-2. Map and normalize.
  const auto mapped = map_with_todo_soft_hyphen(domain);
  if (!mapped) return std::nullopt;

  // 3. Break into labels. A Punycode label whose decoding holds U+1806 is decoded here, since
  // ICU would refuse it.
  std::vector<Label> labels;
  bool has_todo_soft_hyphen = false;
  for (std::u32string_view text : split_labels(std::u32string_view(*mapped))) {
    Label label{std::u32string(text), std::nullopt};
    if (text.starts_with(U"xn--") && is_ascii_string(text)) {
      auto decoded = punycode_decode(utf8_encode(text.substr(4)));
      if (decoded && decoded->find(todo_soft_hyphen) != std::u32string::npos) {
        label = {std::move(*decoded), utf8_encode(text)};
      }
    }
    has_todo_soft_hyphen |= label.text.find(todo_soft_hyphen) != std::u32string::npos;
    labels.push_back(std::move(label));
  }
  if (!has_todo_soft_hyphen) return std::nullopt;

  // 4. Convert/Validate, by ICU, with the stand-in.
  std::u32string stand_in_domain;
  for (const Label& label : labels) {
    if (&label != &labels.front()) stand_in_domain.push_back(U'.');
    stand_in_domain += with_stand_in(label.text);
  }
  const auto checked = icu_uts46(utf8_encode(stand_in_domain), Uts46Conversion::to_unicode);
  if (!checked || checked->errors != 0) return std::nullopt;
  const std::u32string unicode = utf8_decode_without_bom(checked->name);
  const auto checked_labels = split_labels(std::u32string_view(unicode));
  if (checked_labels.size() != labels.size()) return std::nullopt;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // A decoded Punycode label must be valid as it stands: ICU must not have changed it.
    if (labels[i].punycode && checked_labels[i] != with_stand_in(labels[i].text)) {
      return std::nullopt;
    }
    // The criterion of has_label_decoding_to_xn, for the labels that ICU decoded.
    if (checked_labels[i].starts_with(U"xn--")) return std::nullopt;
  }

  // ToASCII: the labels that hold non-ASCII become Punycode.
  std::string ascii;
  for (const Label& label : labels) {
    if (&label != &labels.front()) ascii.push_back('.');
    if (label.punycode) {
      ascii += *label.punycode;
    } else if (is_ascii_string(label.text)) {
      ascii += utf8_encode(label.text);
    } else {
      ascii += "xn--";
      if (!append_punycode(ascii, label.text)) return std::nullopt;
    }
  }
  return ascii;
}

}  // namespace zek::url

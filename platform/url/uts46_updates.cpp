#include "platform/url/uts46_updates.hpp"

#include <array>
#include <cstdint>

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
// those, only these differ (and U+1806, which the current table makes valid; ICU refuses
// it and that cannot be undone from outside). Code points assigned after Unicode 15.0 stay
// unknown to ICU 72 and are refused.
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

}  // namespace zek::url

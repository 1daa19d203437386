// What the current UTS #46 (Unicode 17.0) asks beyond ICU 72, Debian 12's ICU, which follows
// UTS #46 of Unicode 15.0. Each rule says which revision it follows; a newer ICU makes it
// unnecessary.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zek::url {

// Applies the entries of the current IDNA mapping table that ICU 72 has in an older form to a
// domain before it goes to ICU: the code points that the current table maps get their
// mapping, the ones it ignores are removed. Everything else is left to ICU's own table.
void apply_uts46_mapping_updates(std::u32string& domain);

// Whether a domain that ICU has converted to ASCII holds a label whose Punycode decodes to
// text that begins with "xn--", which the current validity criteria refuse.
bool has_label_decoding_to_xn(std::string_view ascii_domain);

// ToASCII of a domain that ICU refused for a disallowed code point, for the one code point
// that the current table makes valid: U+1806 MONGOLIAN TODO SOFT HYPHEN. Takes the domain
// after apply_uts46_mapping_updates; empty when the domain holds no U+1806 (in itself or in
// a Punycode label) or fails for another reason.
std::optional<std::string> to_ascii_with_todo_soft_hyphen(std::u32string_view domain);

}  // namespace zek::url

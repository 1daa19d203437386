// libFuzzer target for the semantic-version parser. Beyond crashes it checks that an accepted
// text is already canonical (its canonical text is the text itself and reads back equal), that a
// failure carries one of the parser's texts, and, for the two versions on either side of the
// first line feed, that the order is antisymmetric and equal exactly when the texts are.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/support/check.hpp"
#include "fuzz/support/documented_errors.hpp"
#include "platform/semver/semver.hpp"

namespace {

using zek::fuzz::require;
using zek::semver::Version;

std::optional<Version> checked_parse(std::string_view text) {
  auto version = zek::semver::parse(text);
  if (!version) {
    require(zek::fuzz::is_semver_error(version.error()), "undocumented error text", version.error());
    return std::nullopt;
  }
  const std::string canonical = version->to_string();
  require(canonical == text, "an accepted text is not canonical", canonical);
  auto again = zek::semver::parse(canonical);
  require(again.has_value(), "the canonical text does not parse", canonical);
  require(again->major == version->major && again->minor == version->minor && again->patch == version->patch &&
              again->pre_release == version->pre_release && again->build_metadata == version->build_metadata,
          "the canonical text reads back otherwise", canonical);
  require(zek::semver::compare(*again, *version) == 0, "a version does not compare equal to itself", canonical);
  return std::move(*version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checked_parse(text);
  const auto line_feed = text.find('\n');
  if (line_feed == std::string_view::npos) return 0;
  auto first = checked_parse(text.substr(0, line_feed));
  auto second = checked_parse(text.substr(line_feed + 1));
  if (!first || !second) return 0;
  const auto forward = zek::semver::compare(*first, *second);
  require(zek::semver::compare(*second, *first) == (0 <=> forward), "the order is not antisymmetric", text);
  require((forward == 0) == (first->to_string() == second->to_string()),
          "the order and the texts disagree on equality", text);
  return 0;
}

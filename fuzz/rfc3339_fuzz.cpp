// libFuzzer target for the RFC 3339 reader. Beyond crashes it checks that an accepted date-time's
// fields lie in their ranges (a leap second only at 23:59:60 UTC) and that its text in one fixed
// form of the grammar reads back as the same fields; a failure carries one of the reader's texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/check.hpp"
#include "fuzz/support/date_time_text.hpp"
#include "fuzz/support/documented_errors.hpp"
#include "platform/update_component/rfc3339.hpp"

using zek::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto time = zek::update_component::parse_rfc3339(text);
  if (!time) {
    require(zek::fuzz::is_rfc3339_error(time.error()), "undocumented error text", time.error());
    return 0;
  }
  require(zek::fuzz::in_range(*time), "an accepted date-time is out of range", text);
  const std::string written = zek::fuzz::rfc3339_text(*time);
  auto again = zek::update_component::parse_rfc3339(written);
  require(again.has_value(), "the written date-time does not read", written);
  require(zek::fuzz::fields(*again) == zek::fuzz::fields(*time), "the written date-time reads back otherwise",
          written);
  return 0;
}

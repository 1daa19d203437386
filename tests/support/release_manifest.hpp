#pragma once
// A release manifest as an update server answers it, for checks that never fetch its package.

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.hpp"

namespace zek::testing {

inline std::string manifest(std::string_view version, std::optional<std::string_view> notes = std::nullopt) {
  json::Value value = {{"version", version}, {"url", "http://127.0.0.1/zek.deb"}, {"signature", "c2ln"}};
  if (notes) value["notes"] = *notes;
  return value.dump();
}

}  // namespace zek::testing

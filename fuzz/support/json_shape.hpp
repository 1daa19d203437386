// The shape of a JSON value as the targets of its readers check it, walked without recursion:
// the reader takes text of any depth when it is given no bound.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/json/json.hpp"

namespace zek::fuzz {

// Visits every value inside the root, the root included, with the number of arrays and
// objects above it.
template <typename Visit>
void for_each_value(const json::Value& root, Visit visit) {
  std::vector<std::pair<const json::Value*, std::size_t>> pending{{&root, 0}};
  while (!pending.empty()) {
    auto [value, above] = pending.back();
    pending.pop_back();
    visit(*value, above);
    if (value->is_structured())
      for (const auto& child : *value) pending.emplace_back(&child, above + 1);
  }
}

// How deeply arrays and objects nest: 0 for a scalar, 1 for [] or {"a":1}.
inline std::size_t depth_of(const json::Value& root) {
  std::size_t deepest = 0;
  for_each_value(root, [&](const json::Value& value, std::size_t above) {
    if (value.is_structured()) deepest = std::max(deepest, above + 1);
  });
  return deepest;
}

}  // namespace zek::fuzz

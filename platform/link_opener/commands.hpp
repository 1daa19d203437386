#pragma once
// The link opener's page commands, as pages would call them: "plugin:opener|" + name.

#include <string_view>

namespace zek::link_opener {

inline constexpr std::string_view kFamilyKey = "opener";
inline constexpr std::string_view kCommands[] = {"open_path", "open_url", "reveal_item_in_dir"};

}  // namespace zek::link_opener

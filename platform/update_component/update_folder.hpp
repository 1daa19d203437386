#pragma once
// The private folder that an installation writes its package into.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zek::update_component {

// $TMPDIR, or /tmp when it is unset or empty.
std::filesystem::path temporary_folder();

// Six characters from A-Z, a-z and 0-9, drawn from the kernel's random source.
std::string random_name_suffix();

// Creates PARENT/PRODUCT-VERSION-updater-SUFFIX with mode 0700; a name that is taken is drawn
// anew, any other failure gives the OS error text.
std::expected<std::filesystem::path, std::string> create_update_folder(
    const std::filesystem::path& parent, std::string_view product_name, std::string_view version,
    const std::function<std::string()>& draw_suffix = random_name_suffix);

}  // namespace zek::update_component

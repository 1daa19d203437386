/*
 * Assembles the AppContext record that start-up hands to the window shell: the configuration,
 * package info with a parsed version, the permission tables, the default window icon, the embedded
 * file table moved onto the heap, and the page interface scripts.
 */
#include "src/config/app_context.hpp"

#include <stdexcept>

#include "embedded/embedded_default_window_icon.hpp"
#include "platform/window_shell/page_api/page_api.hpp"
#include "src/config/identity.hpp"

namespace zek::config {
namespace {

// package_version is called here, so a version that does not parse throws std::logic_error out of
// generated_app_context.
PackageInfo builtin_package_info() {
  return PackageInfo{
      .name = std::string(AppIdentity::product_name),
      .version = package_version(std::string(AppIdentity::version)),
      .authors = AppIdentity::authors,
      .description = AppIdentity::description,
      .build_name = AppIdentity::build_name,
  };
}

}  // namespace

semver::Version package_version(std::string_view text) {
  auto version = semver::parse(text);
  if (!version) throw std::logic_error("called `Result::unwrap()` on an `Err` value: " + version.error());
  return std::move(*version);
}

Image DEFAULT_WINDOW_ICON() { return Image{embedded_default_window_icon(), 32, 32}; }

std::vector<std::string_view> PAGE_API_SCRIPTS() {
  namespace page_api = window_shell::page_api;
  return {page_api::core_page_script(), page_api::opener_page_script(), page_api::updater_page_script()};
}

AppContext generated_app_context(EmbeddedFileTable embedded_files) {
  AppContext context;
  context.config = builtin_app_config();
  // The table holds only spans, so the file data it views must outlive the returned context; the
  // heap copy gives the context sole ownership of the table object.
  auto files = std::make_unique<EmbeddedFileTable>(std::move(embedded_files));
  context.package_info = builtin_package_info();
  context.permissions = builtin_permission_tables();
  context.default_window_icon = DEFAULT_WINDOW_ICON();
  context.embedded_files = std::move(files);
  context.page_api_scripts = PAGE_API_SCRIPTS();
  return context;
}

}  // namespace zek::config

/*
 * Describes the updater component to the window shell, whose initialize step reads the component's
 * settings entry and keeps the result as a shared, read-only object inside std::any.
 */
#include "platform/update_component/component.hpp"

#include <memory>

#include "platform/update_component/settings.hpp"

namespace zek::update_component {

window_shell::Component make_component() {
  window_shell::Component component;
  component.name = std::string(kComponentName);
  component.initialize = [](const json::Value* entry) -> std::expected<std::any, std::string> {
    auto settings = read_settings(entry);
    if (!settings) return std::unexpected(std::move(settings.error()));
    // The explicit conversion to a pointer to const makes the stored type exact, which a
    // std::any_cast of std::shared_ptr<const UpdaterSettings> needs.
    return std::any(std::shared_ptr<const UpdaterSettings>(std::make_shared<UpdaterSettings>(std::move(*settings))));
  };
  return component;
}

}  // namespace zek::update_component

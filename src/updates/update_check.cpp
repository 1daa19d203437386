/*
 * Builds the update component for this platform and runs one silent check. build_update_component
 * combines the app's updater settings with its package identity. run_update_check logs the
 * outcome, emits the update-available event to the app when there is a newer release, and
 * completes done with "current", "available" or the error text.
 */
#include "src/updates/update_check.hpp"

#include <stdexcept>

#include "platform/update_component/component.hpp"
#include "src/config/identity.hpp"
#include "src/config/log.hpp"

namespace zek::updates {
namespace {

#if defined(__x86_64__)
// The architecture name is fixed at compile time; any other target stops the build.
constexpr std::string_view kArch = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kArch = "aarch64";
#elif defined(__i386__)
constexpr std::string_view kArch = "i686";
#elif defined(__arm__)
constexpr std::string_view kArch = "armv7";
#else
#error "no update platform name for this architecture"
#endif

constexpr std::string_view kTarget = "linux";

}  // namespace

std::expected<update_component::Updater, std::string> build_update_component(const window_shell::AppHandle& app) {
  auto settings = app.component_state<update_component::UpdaterSettings>(update_component::kComponentName);
  // The shell always registers the component; an application without it is a program error.
  if (!settings) throw std::logic_error("the application has no update component");
  const auto& package = app.package_info();
  return update_component::build_update_component(
      *settings, {
                     .version = package.version,
                     .product_name = package.name,
                     .target = std::string(kTarget),
                     .arch = std::string(kArch),
                     .bundle_type = update_component::bundle_type_named(config::BUNDLE_TYPE),
                 });
}

json::Value update_available_payload(std::string_view current, std::string_view notes, std::string_view version) {
  // The members of a json::Value stand in name order, which is the payload's order.
  return {{"current", current}, {"notes", notes}, {"version", version}};
}

void run_update_check(window_shell::AppHandle app, runtime::Completion<UpdateCheckResult> done) {
  auto component = build_update_component(app);
  // A component that cannot be built completes done at once, with no log line.
  if (!component) return done(std::unexpected(std::move(component.error())));
  update_component::check_for_release(
      std::move(*component),
      [app = std::move(app), done = std::move(done)](update_component::CheckOutcome outcome) mutable {
        if (!outcome) {
          config::log_line("检查更新失败: " + outcome.error());
          return done(std::unexpected(std::move(outcome.error())));
        }
        if (!*outcome) {
          config::log_line("已是最新版本");
          return done(std::string("current"));
        }
        // For example, a release with no notes gives the payload
        // {"current":"0.2.0","notes":"","version":"0.3.0"}.
        const update_component::AvailableUpdate& update = **outcome;
        config::log_line("发现新版本 " + update.version);
        // No page may subscribe, so nothing can be done about a failed delivery.
        (void)app.emit(kUpdateAvailableEvent,
                       update_available_payload(update.current_version, update.notes.value_or(""), update.version));
        done(std::string("available"));
      });
}

}  // namespace zek::updates

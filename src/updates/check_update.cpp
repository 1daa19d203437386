/*
 * Implements check_update. It reads the optional install flag, builds the app's update component
 * and checks for a release. When there is no newer release or no install was asked, it resolves
 * with a status object. Otherwise it downloads the package while feeding a signature check,
 * verifies the file and hands it to the installer with the app's settings and arguments. The call
 * moves into each stage's callback in turn, and each failing step rejects it with that step's
 * error text.
 */
#include "src/updates/check_update.hpp"

#include <memory>
#include <optional>
#include <string>

#include "platform/update_component/component.hpp"
#include "platform/update_component/download.hpp"
#include "platform/update_component/install.hpp"
#include "platform/update_component/verify_package.hpp"
#include "src/config/log.hpp"
#include "src/updates/update_check.hpp"

namespace zek::updates {
namespace {

json::OrderedValue update_status(const std::optional<update_component::AvailableUpdate>& update,
                                 const std::string& current) {
  json::OrderedValue status;
  // "available" only when the check found a release; version and notes are filled from it, else
  // null, and notes are also null when the release has none.
  status["status"] = update ? "available" : "current";
  status["version"] = update ? json::OrderedValue(update->version) : nullptr;
  status["notes"] = update && update->notes ? json::OrderedValue(*update->notes) : nullptr;
  status["current"] = current;
  return status;
}

// Download, verification and installation, each only after the one before succeeded. The call is
// answered with the first failure's text; an installer that starts ends the process.
void download_and_install(window_shell::Call call, update_component::Updater updater,
                          update_component::AvailableUpdate update) {
  config::log_line("用户确认，开始下载安装 " + update.version);
  // Copied out first, because update is moved into the completion callback within the same call,
  // and the order in which arguments are evaluated is unspecified.
  const url::Url download_url = update.download_url;
  // Read before the body arrives, so that a prehashed signature's hash is fed with it; what does
  // not read is answered only after the download, whose failure comes first.
  auto check = std::make_shared<update_component::PackageCheck>(update.pubkey, update.signature);
  // The chunk callback feeds each body part to check as it arrives; the shared_ptr keeps check
  // alive for both callbacks.
  update_component::download_release(
      updater, download_url, [check](std::span<const std::uint8_t> bytes) { check->take(bytes); },
      [call = std::move(call), update = std::move(update), check](update_component::DownloadResult package) mutable {
        if (!package) return call.responder.reject(std::move(package.error()));
        if (auto verified = update_component::verify_package_file(*check, *package); !verified)
          return call.responder.reject(std::move(verified.error()));

        const auto app = call.webview.app();
        // The install mode and the Windows installer arguments come from the updater settings kept
        // under the component's name; without Windows settings the argument list is empty.
        const auto settings = app.component_state<update_component::UpdaterSettings>(update_component::kComponentName);
        update_component::InstallRequest request{
            .product_name = update.product_name,
            .version = update.version,
            .package = std::move(*package),
            .mode = settings->install_mode(),
            .installer_args = settings->windows ? settings->windows->installer_args : std::vector<std::string>{},
            .program_arguments = app.program_arguments(),
            .cleanup_before_exit = [app] { app.cleanup_before_exit(); },
        };
        // Only a failure calls back, so the responder moves into that callback to reject the
        // page's call with the installer's text.
        update_component::install_package(std::move(request),
                                          [responder = std::move(call.responder)](std::string failure) mutable {
                                            responder.reject(std::move(failure));
                                          });
      });
}

}  // namespace

void check_update(window_shell::Call call) { check_update_with(std::move(call), {}); }

void check_update_with(window_shell::Call call, CheckUpdateParts parts) {
  // An absent install reads as false below; a value that cannot be read rejects the call with the
  // read error.
  auto install = window_shell::take_optional_bool(call, "install");
  if (!install) return call.responder.reject(std::move(install.error()));
  const auto app = call.webview.app();
  // The app's own package version as text, reported as "current" in every status.
  std::string current = app.package_info().version.to_string();

  auto component = build_update_component(app);
  if (!component) return call.responder.reject(std::move(component.error()));
  // updater is taken after both limits are set, so the later download runs under the same bounds
  // as the check.
  component->stall_limit = parts.stall_limit;
  component->minimum_rate_window = parts.minimum_rate_window;
  update_component::Updater updater = *component;
  update_component::check_for_release(
      std::move(*component), [call = std::move(call), updater = std::move(updater), install = install->value_or(false),
                              current = std::move(current)](update_component::CheckOutcome outcome) mutable {
        if (!outcome) return call.responder.reject(std::move(outcome.error()));
        // For example, install true with no newer release still resolves
        // {"status":"current","version":null,"notes":null,"current":…}.
        if (!*outcome || !install) return call.responder.resolve_ordered(update_status(*outcome, current));
        download_and_install(std::move(call), std::move(updater), std::move(**outcome));
      });
}

}  // namespace zek::updates

#pragma once
// The silent update check: one line on standard output with its outcome and, for a newer
// release, the event "zek:update-available" to the whole application.

#include <expected>
#include <string>
#include <string_view>

#include "platform/json/json.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/update_component/check.hpp"
#include "platform/window_shell/app.hpp"

namespace zek::updates {

inline constexpr std::string_view kUpdateAvailableEvent = "zek:update-available";

// "current" (no newer release) or "available" (one was found and announced), or the error text.
using UpdateCheckResult = std::expected<std::string, std::string>;

// The update component for one check or one check_update: the application's update settings
// with its version and product name, on this platform ("linux", the build's architecture, the
// bundle type of the build).
std::expected<update_component::Updater, std::string> build_update_component(const window_shell::AppHandle& app);

// {"current":…,"notes":…,"version":…}, in this order; notes "" when the release has none.
json::Value update_available_payload(std::string_view current, std::string_view notes, std::string_view version);

// Builds the component and checks. Writes one of "[zek-desktop] 已是最新版本",
// "[zek-desktop] 发现新版本 VERSION" (and emits the event, whose result is ignored) or
// "[zek-desktop] 检查更新失败: ERROR"; nothing when the component cannot be built. done is called
// once, from a task of the run time (at once when nothing could be asked).
void run_update_check(window_shell::AppHandle app, runtime::Completion<UpdateCheckResult> done);

}  // namespace zek::updates

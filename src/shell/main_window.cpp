#include "src/shell/main_window.hpp"

#include <system_error>
#include <thread>

#include "platform/os_error/os_error.hpp"
#include "platform/runtime/runtime.hpp"
#include "src/config/log.hpp"
#include "src/shell/mode_config.hpp"
#include "src/shell/page_scripts.hpp"
#include "src/shell/start_page.hpp"
#include "src/shell/stop.hpp"
#include "src/shell/window_size.hpp"
#include "src/updates/periodic_thread.hpp"
#include "src/updates/startup_task.hpp"

namespace zek::shell {

std::expected<void, std::string> setup_main_window(const window_shell::AppHandle& app) {
  const ModeConfig config = load_mode_config();

  window_shell::WindowBuilder builder(app, std::string(kMainLabel), choose_start_page(config));
  builder.title("Marlowbay 晴川")
      .inner_size({1280, 840})
      .min_inner_size({kMinWindowWidth, kMinWindowHeight})
      .page_script(std::string(SCROLLBAR_HIDE_SCRIPT()), window_shell::Frames::MainOnly)
      .page_script(std::string(PAGE_ZOOM_SCRIPT()), window_shell::Frames::MainOnly);

  // Without a monitor (or when the query fails) the window keeps 1280 x 840 and no line is written.
  if (auto monitor = app.primary_monitor(); monitor && *monitor) {
    const WindowSizing sizing = size_from_monitor((*monitor)->width, (*monitor)->height, (*monitor)->scale_factor);
    config::log_line(size_message(sizing));
    builder.inner_size({sizing.window_width, sizing.window_height});
  }

  // The window belongs to the shell from here on; later code finds it by its label.
  if (auto window = builder.build(); !window) return std::unexpected(window.error().text());

  // The two update runners, each with a handle of its own, detached: nothing waits for them.
  runtime::spawn([task_app = app]() mutable { updates::startup_update_task(std::move(task_app)); });
  try {
    std::thread([thread_app = app]() mutable { updates::periodic_update_thread(std::move(thread_app)); }).detach();
  } catch (const std::system_error& failure) {
    stop("main", "failed to spawn thread: " + os_error::text(failure.code().value()));
  }
  return {};
}

}  // namespace zek::shell

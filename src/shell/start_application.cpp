/*
 * Builds and runs the application: assembled_app_builder registers the update component, the link
 * opener, the page command dispatcher and the setup hook on a default builder. start_application
 * builds the app with the generated context and hands it the main thread.
 */
#include "src/shell/start_application.hpp"

#include "platform/link_opener/link_opener.hpp"
#include "platform/update_component/component.hpp"
#include "platform/window_shell/app.hpp"
#include "src/shell/dispatcher.hpp"
#include "src/shell/generated_context.hpp"
#include "src/shell/main_window.hpp"
#include "src/shell/stop.hpp"

namespace zek::shell {

window_shell::AppBuilder assembled_app_builder() {
  auto builder = window_shell::AppBuilder::with_defaults();
  builder.add_component(update_component::make_component())
      .add_component(link_opener::make_component())
      .on_command(dispatch_page_command)
      .on_setup(setup_main_window);
  return builder;
}

void start_application() {
  auto builder = assembled_app_builder();
  auto app = std::move(builder).build(build_generated_context());
  // stop never returns, so run is reached only with a built app; build consumes the builder, hence
  // the move.
  if (!app) stop("main", "error while running zek desktop: " + app.error());
  std::move(*app).run();
}

}  // namespace zek::shell

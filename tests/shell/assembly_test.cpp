// The program's assembly against the real built-in configuration: the update component checks
// its settings when the application is built.
#include <gtest/gtest.h>

#include "src/config/app_context.hpp"
#include "platform/update_component/settings.hpp"
#include "src/shell/start_application.hpp"

namespace zek::shell {
namespace {

config::AppContext builtin_context() { return config::generated_app_context(config::builtin_embedded_files()); }

TEST(Assembly, BuildsFromTheBuiltInConfiguration) {
  auto app = assembled_app_builder().build(builtin_context());
  ASSERT_TRUE(app) << app.error();
  EXPECT_NE(app->handle().component_state<update_component::UpdaterSettings>("updater"), nullptr);
}

TEST(Assembly, AnEndpointWithoutHttpsIsRefusedWhenPlainHttpIsNotAllowed) {
  auto context = builtin_context();
  context.config.plugins.at("updater")["dangerousInsecureTransportProtocol"] = false;
  auto app = assembled_app_builder().build(std::move(context));
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error(), "plugins.updater: The configured updater endpoint must use a secure protocol like `https`.");
}

}  // namespace
}  // namespace zek::shell

// The client with a test configuration, for end-to-end runs of check_update: the program's own
// assembly and commands, but the release manifest at ZEK_TEST_UPDATE_ENDPOINT, releases signed
// with the key ZEK_TEST_UPDATE_PUBKEY, and in place of the settings page a page that calls
// check_update with install: true and reports how it went, and whether the page still gets
// answers afterwards, through the test's own command "test_report" (a line on standard output).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "src/config/app_context.hpp"
#include "src/shell/dispatcher.hpp"
#include "src/shell/start_application.hpp"

using namespace zek;

namespace {

constexpr const char* kTestPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>update test</title></head><body><p>update test</p><script>
(async () => {
  const invoke = window.__ZEK__.core.invoke;
  const report = (text) => invoke("test_report", { text });
  let outcome;
  try { outcome = "answer " + JSON.stringify(await invoke("check_update", { install: true })); }
  catch (e) { outcome = "error " + e; }
  await report(outcome);
  try { await report("then get_mode " + JSON.stringify(await invoke("get_mode"))); }
  catch (e) { await report("then get_mode failed " + e); }
})();
</script></body></html>
)html";

// The test page under "/index.html", stored as it is.
class TestPageFiles final : public window_shell::EmbeddedFiles {
 public:
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    if (key != "/index.html") return std::nullopt;
    const std::string_view page = kTestPage;
    return std::vector<std::uint8_t>(page.begin(), page.end());
  }
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> enumerate() const override { return {}; }
  std::vector<std::string> page_hashes(std::string_view) const override { return {}; }
};

std::string required_environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) {
    std::fprintf(stderr, "update_test_app: %s is not set\n", name);
    std::exit(2);
  }
  return value;
}

bool test_commands(window_shell::Call& call) {
  if (call.command != "test_report") return shell::dispatch_page_command(call);
  auto text = window_shell::take_text(call, "text");
  const std::string line = "[test-page] " + text.value_or(text.error()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  call.responder.resolve(nullptr);
  return true;
}

}  // namespace

int main() {
  auto context = config::generated_app_context(config::builtin_embedded_files());
  auto& updater = context.config.plugins.at("updater");
  updater["endpoints"] = json::Value::array({required_environment("ZEK_TEST_UPDATE_ENDPOINT")});
  updater["pubkey"] = required_environment("ZEK_TEST_UPDATE_PUBKEY");
  context.embedded_files = std::make_unique<TestPageFiles>();

  auto builder = shell::assembled_app_builder();
  builder.on_command(test_commands);
  auto app = std::move(builder).build(std::move(context));
  if (!app) {
    std::fprintf(stderr, "update_test_app: %s\n", app.error().c_str());
    return 101;
  }
  std::move(*app).run();
}

// The asynchronous commands' task: it owns the whole call and runs its body on a worker.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "platform/runtime/runtime.hpp"
#include "src/shell/command_task.hpp"

namespace zek::shell {
namespace {

struct Seen {
  bool on_worker = false;
  std::string command;
  json::Value arguments;
};

TEST(SpawnCommand, TheBodyGetsTheWholeCallOnAWorkerAndTheCallerDoesNotWait) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<Seen> seen;
  window_shell::Call call{"open_external", json::Value{{"url", "https://host/"}}, window_shell::WebView(nullptr),
                          window_shell::Responder(nullptr)};
  spawn_command(std::move(call), [&, released](window_shell::Call owned) {
    released.wait();
    seen.set_value({runtime::on_worker_thread(), owned.command, std::get<json::Value>(owned.arguments)});
  });
  // The body is still waiting: spawn_command has returned without it.
  release.set_value();
  Seen got = seen.get_future().get();
  EXPECT_TRUE(got.on_worker);
  EXPECT_EQ(got.command, "open_external");
  EXPECT_EQ(got.arguments, (json::Value{{"url", "https://host/"}}));
}

}  // namespace
}  // namespace zek::shell

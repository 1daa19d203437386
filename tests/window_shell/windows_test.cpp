// Windows and child web views in the real engine: building, labels, positions and sizes, the
// primary monitor, and what every operation does once the event loop has ended.
#include <gtest/gtest.h>

#include <future>

#include "platform/runtime/runtime.hpp"
#include "platform/window_shell/app_state.hpp"
#include "tests/window_shell/shell_test_support.hpp"

namespace zek::testing {
namespace {

using window_shell::Error;
using window_shell::LogicalPosition;
using window_shell::LogicalSize;

// Adds nothing to ShellTest; it only gives these tests a suite of their own.
class WindowTest : public ShellTest {};

TEST_F(WindowTest, AWindowHasItsTitleSizesDefaultIconAndStartPage) {
  // 32 x 32 pixels at 4 bytes each, 4096 bytes in all, every one 0x80.
  static const std::vector<std::uint8_t> pixels(32 * 32 * 4, 0x80);
  ContextOptions options;
  build(std::move(options));
  // The builder below sets no icon of its own, so the 32 x 32 icon checked later can only come
  // from this context default, which must be in place before build() runs.
  app_->handle().state()->context.default_window_icon = window_shell::Image{pixels, 32, 32};
  window_shell::WindowBuilder builder(app_->handle(), "main", app_path("index.html"));
  // In the allocation check below, the width 1177.6000000000001 is expected as 1178 and the height
  // 662.4 as 662.
  builder.title("Marlowbay 晴川").inner_size({1177.6000000000001, 662.4}).min_inner_size({960, 640});
  auto window = builder.build();
  ASSERT_TRUE(window) << window.error().text();
  auto webview = main_webview(*window);
  ASSERT_TRUE(wait_for_page(webview, "zek://localhost/index.html"));
  EXPECT_EQ(webkit_web_view_get_uri(native_view(webview)), std::string("zek://localhost/index.html"));
  EXPECT_STREQ(gtk_window_get_title(native_window(*window)), "Marlowbay 晴川");
  EXPECT_TRUE(allocated_as(webview, 0, 0, 1178, 662)) << describe(allocation_of(webview));
  GdkPixbuf* icon = gtk_window_get_icon(native_window(*window));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(icon), 32);

  // The minimum inner size holds when the window is asked to shrink below it.
  gtk_window_resize(native_window(*window), 400, 300);
  // Lets the main loop carry out the resize request before the allocation is read.
  spin_for(300ms);
  auto shrunk = allocation_of(webview);
  EXPECT_GE(shrunk.width, 960) << describe(shrunk);
  EXPECT_GE(shrunk.height, 640) << describe(shrunk);
}

TEST_F(WindowTest, LabelsAreOneWindowAndOneWebViewEach) {
  build();
  auto window = open_window("main", app_path("index.html"));
  EXPECT_EQ(window.label(), "main");
  EXPECT_EQ(main_webview(window).label(), "main");
  EXPECT_EQ(main_webview(window).window_label(), "main");
  ASSERT_TRUE(app_->handle().get_window("main"));
  ASSERT_TRUE(app_->handle().get_webview("main"));
  EXPECT_FALSE(app_->handle().get_window("other"));

  // A second window with a label already in use is refused with WindowLabelTaken; the first window
  // stays.
  auto again = window_shell::WindowBuilder(app_->handle(), "main", app_path("index.html")).build();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, Error::Kind::WindowLabelTaken);
  EXPECT_EQ(again.error().text(), "a window with label `main` already exists");

  auto child = add_child_and_wait(window, {"zek-panel", app_path("index.html")}, {0, 0}, {10, 10});
  ASSERT_TRUE(child);
  // A new window whose label belongs to an existing child webview is refused too, with the webview
  // wording.
  auto clash = window_shell::WindowBuilder(app_->handle(), "zek-panel", app_path("index.html")).build();
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().text(), "a webview with label `zek-panel` already exists");
}

TEST_F(WindowTest, ChildWebViewsOnePerLabelAndCloseFreesTheLabelAtOnce) {
  build();
  auto window = open_window("main", app_path("index.html"));
  auto handle = app_->handle();
  // Asked for from a worker, as the panel command does: the worker goes on at once, and the
  // result comes back as a task of its own once the main thread has made the child.
  std::promise<std::pair<window_shell::Result<window_shell::WebView>, bool>> made;
  auto result = made.get_future();
  runtime::spawn([&] {
    window.add_child({"zek-panel", external("http://127.0.0.1:9/")}, {10, 20}, {300, 200},
                     [&](window_shell::Result<window_shell::WebView> outcome) {
                       made.set_value({std::move(outcome), runtime::on_worker_thread()});
                     });
  }).join();
  // Spins the main loop so it can make the child and post the callback; wait_for(0s) only peeks at
  // the future and never blocks.
  ASSERT_TRUE(spin_until([&] { return result.wait_for(0s) == std::future_status::ready; }));
  auto [outcome, on_worker] = result.get();
  ASSERT_TRUE(outcome) << outcome.error().text();
  EXPECT_TRUE(on_worker);
  auto panel = *outcome;
  EXPECT_EQ(panel.label(), "zek-panel");
  EXPECT_EQ(panel.window_label(), "main");
  auto labels = [&] {
    std::vector<std::string> found;
    for (const auto& webview : window.webviews()) found.push_back(webview.label());
    return found;
  };
  // The window's own webview comes first, then the children in the order they were added.
  EXPECT_EQ(labels(), (std::vector<std::string>{"main", "zek-panel"}));
  ASSERT_TRUE(handle.get_webview("zek-panel"));

  // Both a child's label and the label of the window's own webview are refused for a new child.
  for (const char* taken : {"zek-panel", "main"}) {
    auto second = add_child_and_wait(window, {taken, app_path("index.html")}, {0, 0}, {1, 1});
    ASSERT_FALSE(second) << taken;
    EXPECT_EQ(second.error().kind, Error::Kind::WebviewLabelTaken);
    EXPECT_EQ(second.error().text(), "a webview with label `" + std::string(taken) + "` already exists");
  }

  // Closed from a worker: the label is free before the main thread has done anything.
  runtime::spawn([&] {
    EXPECT_TRUE(panel.close());
    EXPECT_FALSE(handle.get_webview("zek-panel"));
  }).join();
  // Back on the main thread, the list already lacks the panel, though the loop has not spun since
  // the close.
  EXPECT_EQ(labels(), (std::vector<std::string>{"main"}));
  // The freed label can be used again at once; the new child is a different webview from the
  // closed one.
  auto reopened = add_child_and_wait(window, {"zek-panel", app_path("index.html")}, {0, 0}, {50, 50});
  ASSERT_TRUE(reopened) << reopened.error().text();
  // Gives the main loop time to destroy the closed panel's native view.
  spin_for(100ms);
  EXPECT_EQ(native_view(panel), nullptr);  // the old one is gone
  EXPECT_EQ(labels(), (std::vector<std::string>{"main", "zek-panel"}));
  // Closing twice is harmless.
  EXPECT_TRUE(reopened->close());
  // A second close of an already closed webview still reports success.
  EXPECT_TRUE(reopened->close());
}

TEST_F(WindowTest, ChildrenMoveAndResizeInOrderAndKeepTheirBoundsWhenTheWindowResizes) {
  build();
  auto window = open_window("main", app_path("index.html"));
  auto panel = add_child_and_wait(window, {"zek-panel", app_path("index.html")}, {10, 20}, {300, 200});
  ASSERT_TRUE(panel);
  EXPECT_TRUE(allocated_as(*panel, 10, 20, 300, 200)) << describe(allocation_of(*panel));

  // Posted from a worker and carried out in the order posted: the last of each wins.
  runtime::spawn([&] {
    // Forty requests in all. The last position is {20, 40} and the last size {120, 70}, which is
    // what the allocation must show once they have all been carried out.
    for (int i = 1; i <= 20; ++i) {
      EXPECT_TRUE(panel->set_position({i * 1.0, i * 2.0}));
      EXPECT_TRUE(panel->set_size({100.0 + i, 50.0 + i}));
    }
  }).join();
  EXPECT_TRUE(allocated_as(*panel, 20, 40, 120, 70)) << describe(allocation_of(*panel));

  // The window's own webview follows the window to 1000 x 700, while the child keeps its own
  // position and size.
  gtk_window_resize(native_window(window), 1000, 700);
  ASSERT_TRUE(allocated_as(main_webview(window), 0, 0, 1000, 700)) << describe(allocation_of(main_webview(window)));
  EXPECT_TRUE(allocated_as(*panel, 20, 40, 120, 70)) << describe(allocation_of(*panel));

  // Fractions round; negative sizes are allocated as nothing; far-off places are kept.
  ASSERT_TRUE(panel->set_position({-15.4, 2000.6}));
  ASSERT_TRUE(panel->set_size({-10, 33.5}));
  // (GTK allocates at least one pixel.)
  EXPECT_TRUE(allocated_as(*panel, -15, 2001, 1, 34)) << describe(allocation_of(*panel));
  // Zero by zero likewise ends as 1 x 1, and the position stays where it was.
  EXPECT_TRUE(panel->set_size({0, 0}));
  EXPECT_TRUE(allocated_as(*panel, -15, 2001, 1, 1)) << describe(allocation_of(*panel));
}

TEST_F(WindowTest, ClosingAWindowsOwnWebViewClosesTheWindow) {
  build();
  auto window = open_window("main", app_path("index.html"));
  auto panel = add_child_and_wait(window, {"zek-panel", app_path("index.html")}, {0, 0}, {10, 10});
  ASSERT_TRUE(panel);
  // Closing the window's own webview removes the window and every child with it, so both labels
  // are freed at once.
  ASSERT_TRUE(main_webview(window).close());
  EXPECT_FALSE(app_->handle().get_window("main"));
  EXPECT_FALSE(app_->handle().get_webview("zek-panel"));
  spin_for(100ms);
  EXPECT_EQ(native_window(window), nullptr);
  // The stale window handle can still be asked for a child, but the request fails with a runtime
  // error naming the closed window.
  auto child = add_child_and_wait(window, {"late", app_path("index.html")}, {0, 0}, {10, 10});
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error().text(), "runtime error: the window `main` is closed");
}

TEST_F(WindowTest, EvalRunsScriptInTheCurrentPage) {
  build();
  auto webview = main_webview(open_window("main", app_path("index.html")));
  // The page must have loaded before the script runs; a page load after eval would replace the
  // window object the script set a property on.
  ASSERT_TRUE(wait_for_page(webview, "zek://localhost/"));
  runtime::spawn([&] { EXPECT_TRUE(webview.eval("window.fromNative = 'set';")); }).join();
  // eval is only posted from the worker and runs later on the main thread, so the test polls until
  // the page reports the value.
  EXPECT_TRUE(spin_until([&] { return run_in(webview, "return window.fromNative;") == json::Value("set"); }));
}

TEST_F(WindowTest, ThePrimaryMonitorIsTheScreenAtTheOrigin) {
  build();
  std::optional<window_shell::Result<std::optional<window_shell::Monitor>>> found;
  // Asked from a worker while the main thread keeps spinning until the task finishes.
  auto task = runtime::spawn([&] { found = app_->handle().primary_monitor(); });
  ASSERT_TRUE(spin_until([&] { return task.is_finished(); }));
  // The outer layer says the call succeeded; the inner one says a monitor was found.
  ASSERT_TRUE(*found);
  ASSERT_TRUE(**found);
  EXPECT_EQ((**found)->width, 1280u);  // the private Xvfb's screen
  EXPECT_EQ((**found)->height, 1024u);
  EXPECT_EQ((**found)->scale_factor, 1.0);
}

TEST_F(WindowTest, AfterTheEventLoopHasEndedEveryOperationFails) {
  build();
  auto window = open_window("main", app_path("index.html"));
  auto panel = add_child_and_wait(window, {"zek-panel", app_path("index.html")}, {0, 0}, {10, 10});
  ASSERT_TRUE(panel);
  auto handle = app_->handle();
  // Marks the loop as ended without stopping it, so every call below takes the refused path.
  window_shell::mark_event_loop_ended(*handle.state());

  auto expect_refused = [](const window_shell::Error& error, const char* what) {
    EXPECT_EQ(error.kind, Error::Kind::Runtime) << what;
    EXPECT_EQ(error.text(), "runtime error: failed to send message to the webview") << what;
  };
  // The refused creation needs no main loop to report itself.
  auto add_child = [&] {
    std::promise<window_shell::Result<window_shell::WebView>> made;
    window.add_child({"other", app_path("index.html")}, {0, 0}, {1, 1},
                     [&](window_shell::Result<window_shell::WebView> outcome) { made.set_value(std::move(outcome)); });
    return made.get_future().get();
  };
  auto try_everything = [&] {
    expect_refused(add_child().error(), "add_child");
    expect_refused(panel->set_position({1, 1}).error(), "set_position");
    expect_refused(panel->set_size({1, 1}).error(), "set_size");
    expect_refused(panel->eval("1").error(), "eval");
    expect_refused(panel->close().error(), "close");
    expect_refused(window_shell::WindowBuilder(handle, "second", app_path("index.html")).build().error(), "build");
    expect_refused(handle.primary_monitor().error(), "primary_monitor");
  };
  try_everything();                            // on the main thread
  runtime::spawn(try_everything).join();       // and from a worker
  EXPECT_TRUE(handle.get_webview("zek-panel"));  // a refused close keeps the label
}

TEST_F(WindowTest, ComponentsGetTheirSettingsEntryAndKeepTheirState) {
  ContextOptions options;
  auto builder = window_shell::AppBuilder::with_defaults();
  // Keeps the pointer the updater's factory was given, to show it received its settings entry.
  const json::Value* seen_by_updater = nullptr;
  bool opener_saw_nothing = false;
  builder.add_component({"updater",
                         [&](const json::Value* settings) -> std::expected<std::any, std::string> {
                           seen_by_updater = settings;
                           // The state is kept as a shared pointer to a const string inside
                           // std::any; component_state<std::string> below reads it back as a
                           // pointer.
                           return std::any(std::make_shared<const std::string>(settings->at("pubkey")));
                         },
                         {}});
  builder.add_component({"opener",
                         [&](const json::Value* settings) -> std::expected<std::any, std::string> {
                           // opener has no entry under plugins, so its factory is given nullptr.
                           opener_saw_nothing = settings == nullptr;
                           // An empty std::any, so component_state for opener later yields
                           // nullptr.
                           return std::any();
                         },
                         {}});
  auto context = make_context();
  // Only updater gets settings, placed under config.plugins before build so its factory can read
  // "pubkey".
  context.config.plugins["updater"] = {{"pubkey", "KEY"}};
  auto app = std::move(builder).build(std::move(context));
  ASSERT_TRUE(app) << app.error();
  ASSERT_NE(seen_by_updater, nullptr);
  EXPECT_TRUE(opener_saw_nothing);
  auto state = app->handle().component_state<std::string>("updater");
  ASSERT_TRUE(state);
  EXPECT_EQ(*state, "KEY");
  EXPECT_EQ(app->handle().component_state<std::string>("opener"), nullptr);
  // A name that was never added also yields nullptr rather than failing.
  EXPECT_EQ(app->handle().component_state<std::string>("absent"), nullptr);
  EXPECT_EQ(app->handle().package_info().version.minor, 2u);
}

TEST_F(WindowTest, AComponentThatRefusesItsSettingsFailsTheBuild) {
  auto builder = window_shell::AppBuilder::with_defaults();
  builder.add_component({"updater",
                         [](const json::Value*) -> std::expected<std::any, std::string> {
                           // build passes this message back prefixed with plugins. and the
                           // component's name, as the check below shows.
                           return std::unexpected("Updater does not have any endpoints set.");
                         },
                         {}});
  auto app = std::move(builder).build(make_context());
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error(), "plugins.updater: Updater does not have any endpoints set.");
}

}  // namespace
}  // namespace zek::testing

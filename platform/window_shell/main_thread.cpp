#include "platform/window_shell/main_thread.hpp"

#include <glib.h>

#include <thread>

#include "platform/window_shell/app_state.hpp"

namespace zek::window_shell {
namespace {

std::atomic<std::thread::id> g_main_thread;

struct PostedWork {
  std::move_only_function<void()> work;
};

gboolean run_posted_work(gpointer data) {
  static_cast<PostedWork*>(data)->work();
  return G_SOURCE_REMOVE;
}

void free_posted_work(gpointer data) { delete static_cast<PostedWork*>(data); }

}  // namespace

void remember_main_thread() { g_main_thread = std::this_thread::get_id(); }

bool on_main_thread() { return g_main_thread.load() == std::this_thread::get_id(); }

bool run_on_main(AppState& app, std::move_only_function<void()> work) {
  if (app.loop == LoopState::Ended) return false;
  if (on_main_thread()) {
    work();
    return true;
  }
  // An idle source rather than g_main_context_invoke: invoke runs the work on the calling thread
  // whenever the main thread is between iterations.
  guint source = g_idle_add_full(G_PRIORITY_DEFAULT, run_posted_work, new PostedWork{std::move(work)},
                                 free_posted_work);
  g_source_set_name_by_id(source, "[zek] main-thread work");
  return true;
}

}  // namespace zek::window_shell

#include "platform/window_shell/main_thread.hpp"

#include <thread>

#include "platform/window_shell/app_state.hpp"

namespace zek::window_shell {
namespace {

std::atomic<std::thread::id> g_main_thread;

struct PostedWork {
  std::move_only_function<void()> work;
  std::source_location where;
};

// Work that throws is reported as a failing task is, and the loop goes on; its captures go with
// it, so a caller waiting for its result learns that there is none.
gboolean run_posted_work(gpointer data) {
  auto& posted = *static_cast<PostedWork*>(data);
  runtime::run_guarded(std::move(posted.work), posted.where);
  return G_SOURCE_REMOVE;
}

void free_posted_work(gpointer data) { delete static_cast<PostedWork*>(data); }

}  // namespace

void remember_main_thread() {
  g_main_thread = std::this_thread::get_id();
  runtime::name_thread_for_reports("main");
}

bool on_main_thread() { return g_main_thread.load() == std::this_thread::get_id(); }

void attach_idle(const char* name, GSourceFunc callback, gpointer data, GDestroyNotify free_data) {
  // Once attached, the main thread may run and free the source before g_source_attach has
  // returned here: everything about it is set before, and it is reached by no id afterwards.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, callback, data, free_data);
  g_source_set_name(source, name);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

bool run_on_main(AppState& app, std::move_only_function<void()> work, std::source_location where) {
  if (app.loop == LoopState::Ended) return false;
  if (on_main_thread()) {
    work();
    return true;
  }
  // An idle source rather than g_main_context_invoke: invoke runs the work on the calling thread
  // whenever the main thread is between iterations.
  attach_idle("[zek] main-thread work", run_posted_work, new PostedWork{std::move(work), where}, free_posted_work);
  return true;
}

}  // namespace zek::window_shell

/*
 * Builds the generated app context on a thread of its own whose stack size is set through pthread
 * attributes, then hands it back to the caller. The caller's empty optional is passed as the
 * thread's argument. The thread either fills it or reports a stop. The caller joins and turns an
 * optional that is still empty into a stop.
 */
#include "src/shell/generated_context.hpp"

#include <pthread.h>

#include <exception>
#include <optional>
#include <string>

#include "platform/os_error/os_error.hpp"
#include "src/config/embedded_files.hpp"
#include "src/shell/stop.hpp"

namespace zek::shell {
namespace {

// Destroys the attributes whenever the object goes out of scope, since they are only needed until
// pthread_create has run.
struct ThreadAttributes {
  pthread_attr_t attributes;
  ThreadAttributes() { pthread_attr_init(&attributes); }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;
  ~ThreadAttributes() { pthread_attr_destroy(&attributes); }
};

void* build_context(void* slot) {
  // The kernel keeps at most 15 bytes of a thread name; the reports carry the whole name.
  const std::string os_name(kContextThreadName.substr(0, 15));
  pthread_setname_np(pthread_self(), os_name.c_str());
  try {
    static_cast<std::optional<config::AppContext>*>(slot)->emplace(
        config::generated_app_context(config::builtin_embedded_files()));
  } catch (const std::exception& failure) {
    report_stop(kContextThreadName, failure.what());
  } catch (...) {
    report_stop(kContextThreadName, "unknown failure");
  }
  // A failure leaves the slot empty, and the caller checks for exactly that after the join.
  return nullptr;
}

}  // namespace

config::AppContext build_generated_context() {
  std::optional<config::AppContext> context;
  ThreadAttributes thread;
  pthread_attr_setstacksize(&thread.attributes, kContextThreadStack);
  pthread_t id;
  if (int failed = pthread_create(&id, &thread.attributes, build_context, &context))
    stop("main", "unable to create thread with 8MiB stack: " + os_error::text(failed));
  // The thread writes into this frame's optional, so the optional is read only after the join.
  pthread_join(id, nullptr);
  if (!context) stop("main", "the generated context failed during creation");
  return std::move(*context);
}

}  // namespace zek::shell

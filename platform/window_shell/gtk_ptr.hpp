#pragma once
// Ownership of GLib, GObject and WebKit values, and signal connections that keep the state their
// handler works on alive for as long as the connection exists.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace zek::window_shell {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Connects a handler whose user data is a heap copy of `owner`; the copy is freed when the
// connection goes (with the instance), so the handler never sees freed state.
template <class T>
gulong connect_owned(gpointer instance, const char* signal, GCallback handler, std::shared_ptr<T> owner) {
  return g_signal_connect_data(
      instance, signal, handler, new std::shared_ptr<T>(std::move(owner)),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<T>*>(data); }, GConnectFlags{});
}

template <class T>
T& owned(gpointer data) {
  return **static_cast<std::shared_ptr<T>*>(data);
}

}  // namespace zek::window_shell

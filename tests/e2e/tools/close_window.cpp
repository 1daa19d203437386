// close_window PID: asks every top-level window of the process to close, as a window manager's
// close button does (WM_DELETE_WINDOW). Exits 0 when it reached at least one window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool belongs_to(Display* display, Window window, Atom pid_atom, unsigned long pid) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                         &data) != Success)
    return false;
  bool match = data && count == 1 && format == 32 && *reinterpret_cast<unsigned long*>(data) == pid;
  if (data) XFree(data);
  return match;
}

bool accepts_delete(Display* display, Window window, Atom delete_atom) {
  Atom* protocols = nullptr;
  int count = 0;
  if (!XGetWMProtocols(display, window, &protocols, &count)) return false;
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || protocols[i] == delete_atom;
  XFree(protocols);
  return found;
}

int close_windows_below(Display* display, Window parent, unsigned long pid) {
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Atom protocols_atom = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom delete_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Window root_return, parent_return, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return 0;
  int closed = 0;
  for (unsigned int i = 0; i < count; ++i) {
    Window window = children[i];
    XWindowAttributes attributes;
    if (belongs_to(display, window, pid_atom, pid) && accepts_delete(display, window, delete_atom) &&
        XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = protocols_atom;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(delete_atom);
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, window, False, NoEventMask, &event);
      ++closed;
    }
    closed += close_windows_below(display, window, pid);
  }
  if (children) XFree(children);
  return closed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close_window PID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  // A window can vanish between the tree query and the questions about it; Xlib's default
  // handler would end this program on that BadWindow, so such windows are simply skipped.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  int closed = close_windows_below(display, DefaultRootWindow(display), std::strtoul(argv[1], nullptr, 10));
  XFlush(display);
  XCloseDisplay(display);
  std::printf("%d\n", closed);
  return closed > 0 ? 0 : 1;
}

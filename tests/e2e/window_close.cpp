// Test-only program: asks an X window to close the way a window manager
// does when the user clicks its close button (a WM_DELETE_WINDOW message),
// or, as another program may, destroys it (--destroy) or kills its client's
// connection, as xkill does (--kill).
//   window_close [--destroy | --kill] WINDOW_ID
// libX11 is opened at run time, so this needs no link flags of its own.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const std::string how = argc == 3 ? argv[1] : "";
  if (argc < 2 || argc > 3 || (argc == 3 && how != "--destroy" && how != "--kill")) {
    std::fprintf(stderr, "usage: window_close [--destroy | --kill] WINDOW_ID\n");
    return 2;
  }
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  if (x11 == nullptr) {
    std::fprintf(stderr, "window_close: %s\n", dlerror());
    return 1;
  }
  auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto intern_atom =
      reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
  auto send_event =
      reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
  auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
  auto destroy_window = reinterpret_cast<int (*)(Display*, Window)>(dlsym(x11, "XDestroyWindow"));
  auto kill_client = reinterpret_cast<int (*)(Display*, XID)>(dlsym(x11, "XKillClient"));
  if (!open_display || !intern_atom || !send_event || !flush || !close_display || !destroy_window ||
      !kill_client) {
    std::fprintf(stderr, "window_close: libX11 lacks a function\n");
    return 1;
  }
  Display* display = open_display(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_close: cannot open the display\n");
    return 1;
  }
  const Window window = std::strtoul(argv[argc - 1], nullptr, 0);
  if (!how.empty()) {
    if (how == "--destroy") {
      destroy_window(display, window);
    } else {
      kill_client(display, window);
    }
    close_display(display);  // a round trip: done before this ends
    return 0;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(intern_atom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = send_event(display, window, False, NoEventMask, &event);
  flush(display);
  close_display(display);
  return sent ? 0 : 1;
}

// A test helper for the X server of end-to-end tests:
//   quorvalex-x11-probe list         one line per mapped top-level window: id<TAB>name
//   quorvalex-x11-probe close ID     asks window ID to close, as a window manager's close button does
//   quorvalex-x11-probe hide ID      withdraws window ID, as a window manager does for a minimised window
//   quorvalex-x11-probe focus        the top-level window holding the input focus, or "none"
// Exit status 2 when the display cannot be opened or the arguments are wrong.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The window's title, or "" when it has none (GTK puts it on a child of the
// frame-less top-level itself, so only the window's own name counts).
std::string window_name(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (name.empty()) {
    char* plain = nullptr;
    if (XFetchName(display, window, &plain) && plain) {
      name = plain;
      XFree(plain);
    }
  }
  return name;
}

int list(Display* display) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 1;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    std::string name = window_name(display, children[i]);
    if (name.empty()) continue;
    std::printf("0x%lx\t%s\n", children[i], name.c_str());
  }
  if (children) XFree(children);
  return 0;
}

int close_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

int hide_window(Display* display, Window window) {
  XWithdrawWindow(display, window, DefaultScreen(display));
  XSync(display, False);
  return 0;
}

int print_focus(Display* display) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  Window root = DefaultRootWindow(display);
  // Climb to the child of the root that holds the focused window.
  while (focus != None && focus != PointerRoot && focus != root) {
    Window parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, focus, &root, &parent, &children, &count)) return 1;
    if (children) XFree(children);
    if (parent == root) break;
    focus = parent;
  }
  if (focus == None || focus == PointerRoot || focus == root) std::printf("none\n");
  else std::printf("0x%lx\n", focus);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open display\n");
    return 2;
  }
  int status = 2;
  if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
    status = list(display);
  } else if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    status = close_window(display, std::strtoul(argv[2], nullptr, 0));
  } else if (argc == 3 && std::strcmp(argv[1], "hide") == 0) {
    status = hide_window(display, std::strtoul(argv[2], nullptr, 0));
  } else if (argc == 2 && std::strcmp(argv[1], "focus") == 0) {
    status = print_focus(display);
  } else {
    std::fprintf(stderr, "usage: %s list | close WINDOW-ID | hide WINDOW-ID | focus\n", argv[0]);
  }
  XCloseDisplay(display);
  return status;
}

/*
 * Drives an X display through one Xlib connection, opened by the constructor and closed by the
 * destructor. Window lookup walks the window tree and reads properties off each window, input goes
 * in as XTest events, and pixels come back as images of the root window. Coordinates are root
 * coordinates throughout, so a rectangle from findWindow can serve directly for moveTo and read.
 * Input calls queue requests on the connection and then push them out, the pointer move also
 * waiting for the server.
 */
#include "xserver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <stdexcept>

namespace {

// Windows come and go while the tree is walked; a request on one that went is no error
// of the benchmark's.
int ignoreError(Display*, XErrorEvent*) { return 0; }

// Returns the raw bytes of the value, at most 4096 of them since the length is given in 32-bit
// units, or nothing if the property is absent or of another type.
std::optional<std::string> property(Display* display, Window window, Atom name, Atom type) {
  Atom actual;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, 1024, False, type, &actual, &format, &count,
                         &after, &data) != Success ||
      !data)
    return std::nullopt;
  std::optional<std::string> value;
  // Xlib hands 32-bit items over as longs.
  const std::size_t itemSize = format == 32 ? sizeof(long) : std::size_t(format / 8);
  // One 32-bit item thus takes 8 bytes where long has 8, which is the size findWindow checks for
  // before it reads the pid.
  if (actual == type) value = std::string(reinterpret_cast<const char*>(data), count * itemSize);
  XFree(data);
  return value;
}

}  // namespace

XServer::XServer() : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("cannot open the X display");
  int event, error, major, minor;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor))
    throw std::runtime_error("the X server has no XTest");
  // Xlib's default handler ends the process on a protocol error. The handler is process-wide, so
  // failures show only in return values.
  XSetErrorHandler(ignoreError);
  root_ = DefaultRootWindow(display_);
  width_ = DisplayWidth(display_, DefaultScreen(display_));
  height_ = DisplayHeight(display_, DefaultScreen(display_));
}

XServer::~XServer() { XCloseDisplay(display_); }

std::optional<Rect> XServer::findWindow(
    pid_t pid, const std::function<bool(const std::string&)>& wanted) const {
  const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
  const Atom nameAtom = XInternAtom(display_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  std::vector<Window> pending{root_};
  while (!pending.empty()) {
    // Taking from the back goes depth first, and topmost sibling first, as XQueryTree lists
    // children bottom to top.
    const Window window = pending.back();
    pending.pop_back();
    const std::optional<std::string> owner = property(display_, window, pidAtom, XA_CARDINAL);
    XWindowAttributes attributes;
    if (owner && owner->size() >= sizeof(long) &&
        *reinterpret_cast<const long*>(owner->data()) == pid &&
        XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable) {
      const std::string title = property(display_, window, nameAtom, utf8).value_or("");
      if (wanted(title)) {
        int x, y;
        Window child;
        // The attributes' own x and y are relative to the parent, which may be a window manager's
        // frame.
        XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child);
        return Rect{x, y, attributes.width, attributes.height, window};
      }
    }
    Window rootReturn, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, window, &rootReturn, &parent, &children, &count)) {
      pending.insert(pending.end(), children, children + count);
      if (children) XFree(children);
    }
  }
  return std::nullopt;
}

void XServer::moveTo(int x, int y) const {
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XSync(display_, False);
}

void XServer::click(int times) const {
  for (int i = 0; i < times; ++i) {
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  }
  XFlush(display_);
}

void XServer::key(const char* keysym) const {
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
  // An unknown keysym name also ends here, as it maps to keycode 0.
  if (!code) throw std::runtime_error(std::string("no key for ") + keysym);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XFlush(display_);
}

Pixels XServer::read(const std::vector<Line>& lines) const {
  Pixels pixels;
  for (const Line& line : lines) {
    const unsigned w = line.vertical ? 1 : unsigned(line.length);
    const unsigned h = line.vertical ? unsigned(line.length) : 1;
    // Yields null when the line reaches off the screen.
    XImage* image = XGetImage(display_, root_, line.x, line.y, w, h, AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("cannot read the screen");
    for (unsigned y = 0; y < h; ++y)
      for (unsigned x = 0; x < w; ++x)
        pixels.push_back(XGetPixel(image, int(x), int(y)) & 0xffffff);
    XDestroyImage(image);
  }
  return pixels;
}

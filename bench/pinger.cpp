/*
 * Measures how long a window's program takes to answer pings, in a loop on a separate thread.
 * Construction starts the loop, which sends a ping, waits for the answer with the same serial and
 * keeps the longest wait. stop() ends it through an atomic flag, joins the thread and returns the
 * figure.
 */
#include "pinger.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <stdexcept>

#include "process.h"
#include "watch.h"

Pinger::Pinger(unsigned long window) : thread_([this, window] { run(window); }) {}

Pinger::~Pinger() { stop(); }

double Pinger::stop() {
  stopping_ = true;
  // The check lets the destructor call this again after an explicit stop().
  if (thread_.joinable()) thread_.join();
  return longestMs_;
}

void Pinger::run(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  // Without a display the thread ends at once and stop() gives 0.
  if (!display) return;
  const Window root = DefaultRootWindow(display);
  // The answer goes to the root window, for those that watch it or its children (Qt sends
  // it to the former).
  XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  long serial = 0;
  while (!stopping_) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    event.xclient.data.l[1] = ++serial;  // handed back in the answer
    event.xclient.data.l[2] = long(window);
    const auto sent = Clock::now();
    XSendEvent(display, window, False, NoEventMask, &event);
    // Xlib may hold the event in its buffer until a flush, while the time already runs.
    XFlush(display);
    bool answered = false;
    while (!answered && !stopping_) {
      while (!answered && XPending(display)) {
        XEvent reply;
        XNextEvent(display, &reply);
        answered = reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                   reply.xclient.data.l[0] == long(ping) && reply.xclient.data.l[1] == serial;
      }
      // Updated on each turn, not just on an answer, so that a hang still going on at stop()
      // counts.
      longestMs_ = std::max(longestMs_.load(), msBetween(sent, Clock::now()));
      if (!answered) {
        // Waits a millisecond at most, so that stopping_ is soon seen.
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 1);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XCloseDisplay(display);
}

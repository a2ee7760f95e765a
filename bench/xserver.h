// The X server the benchmark runs on ($DISPLAY): the windows of a process, input put in
// as a user's is (XTest), and the screen's pixels read back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  unsigned long window = 0;  // the X window, for the client area of one
};

// A line of pixels on the screen, one pixel high or one wide.
struct Line {
  int x, y, length;
  bool vertical;
};

using Pixels = std::vector<std::uint32_t>;  // 0xRRGGBB each

class XServer {
 public:
  XServer();  // the display of $DISPLAY; it must have XTest
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

  // Where the client area of a shown window of process pid is on the screen: the first
  // whose title satisfies wanted.
  std::optional<Rect> findWindow(pid_t pid,
                                 const std::function<bool(const std::string&)>& wanted) const;

  void moveTo(int x, int y) const;  // the pointer; returns once the server has it
  void click(int times = 1) const;  // the left button where the pointer is, sent at once
  void key(const char* keysym) const;

  // The pixels of the lines, one after the other, as the screen shows them now.
  Pixels read(const std::vector<Line>& lines) const;

 private:
  _XDisplay* display_;
  unsigned long root_;
  int width_, height_;
};

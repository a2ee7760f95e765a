// How long a program's UI thread leaves the window manager without an answer: from a
// thread and an X connection of its own, _NET_WM_PING is sent to the program's window
// every few milliseconds, each once the last was answered, and the answers are timed.
#pragma once

#include <atomic>
#include <thread>

class Pinger {
 public:
  explicit Pinger(unsigned long window);
  ~Pinger();
  Pinger(const Pinger&) = delete;
  Pinger& operator=(const Pinger&) = delete;

  // Stops, and gives the longest wait for an answer, in ms (the one under way counted too).
  double stop();

 private:
  void run(unsigned long window);

  std::atomic<bool> stopping_ = false;
  std::atomic<double> longestMs_ = 0;
  std::thread thread_;
};

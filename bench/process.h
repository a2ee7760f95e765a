// A program under measure, run as a process of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

class Child {
 public:
  // Starts argv[0] with the environment of this process, the NAME=value pairs of
  // settings replacing or adding to it; its output goes to the file log.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& settings,
        const std::string& log);
  ~Child() { end(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // Just before the process was made: where its start figures count from.
  Clock::time_point started() const { return started_; }
  // Its peak resident memory so far (VmHWM), in MB (10^6 bytes).
  double peakMb() const;
  // Ends it (SIGTERM, then SIGKILL if it is still there after two seconds) and waits.
  void end();

 private:
  pid_t pid_ = -1;
  Clock::time_point started_;
};

// What happens to one file, as the kernel reports it (inotify): how a test counts the
// reads of a file that began, without putting anything into the reading.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// Each open of one file and each close after reading it.
class FileEvents {
 public:
  explicit FileEvents(const std::string& path) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
  }
  ~FileEvents() { ::close(fd_); }
  FileEvents(const FileEvents&) = delete;
  FileEvents& operator=(const FileEvents&) = delete;

  // Waits up to timeoutMs for the next event of this kind; false when none came.
  bool waitFor(std::uint32_t mask, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      read();
      if (seen(mask)) return true;
      const int left = timeoutMs - int(timer.elapsed());
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, left);
    }
  }
  // The events of this kind that came so far and were not waited for.
  int count(std::uint32_t mask) {
    read();
    int n = 0;
    for (const std::uint32_t e : pending_) n += (e & mask) != 0;
    return n;
  }

 private:
  void read() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + got;
           p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
        pending_.push_back(reinterpret_cast<inotify_event*>(p)->mask);
  }
  bool seen(std::uint32_t mask) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (*it & mask) {
        pending_.erase(it);
        return true;
      }
    }
    return false;
  }
  int fd_;
  std::vector<std::uint32_t> pending_;
};

}  // namespace fixtures

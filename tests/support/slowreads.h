// Reads of chosen picture files that stall, as on a share that stopped answering, trickle,
// as from slow media, or fail, as a dropped share's do: put in as the file source's read.
// A stalled read is a real read() of a pipe nobody writes, until release() closes it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <string>
#include <thread>

#include "filesource.h"

namespace fixtures {

class SlowReads {
 public:
  enum class Kind { Stall, Trickle, Fail };

  // Reads of the file whose name ends with name: of Stall, once `after` bytes were read;
  // of Trickle, pieces of 4 KiB each 5 ms apart; of Fail, EIO.
  SlowReads(Kind kind, std::string name, long long after = 0) {
    State& s = state();
    const std::lock_guard lock(s.mutex);
    s.kind = kind;
    s.name = std::move(name);
    s.after = after;
    s.starts = 0;
    if (::pipe2(s.pipe, O_CLOEXEC) != 0) qFatal("cannot make a pipe");
    picture::setReadFunction(&read);
  }
  // The stalled reads go on, and every read is a plain one again.
  ~SlowReads() { release(); }
  SlowReads(const SlowReads&) = delete;
  SlowReads& operator=(const SlowReads&) = delete;

  void release() {
    State& s = state();
    const std::lock_guard lock(s.mutex);
    picture::setReadFunction(nullptr);
    if (s.pipe[1] >= 0) ::close(s.pipe[1]);  // the stalled reads see the pipe's end
    s.pipe[1] = -1;
  }

  // From now on the reads of the file do this; those stalled stay so.
  void become(Kind kind) {
    const std::lock_guard lock(state().mutex);
    state().kind = kind;
  }

  // The reads stalled now.
  static int stalled() { return state().stalled.load(); }
  // The reads of the file from its start: the decodes of it that began.
  static int starts() { return state().starts.load(); }
  // Waits, up to a generous time that only a fault passes, until a read has stalled.
  static bool waitForStall() {
    for (int i = 0; i < 30000 && stalled() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return stalled() > 0;
  }

 private:
  struct State {
    std::mutex mutex;
    Kind kind = Kind::Stall;
    std::string name;
    long long after = 0;
    int pipe[2] = {-1, -1};
    std::atomic<int> stalled = 0, starts = 0;
  };
  // Never destroyed: a read may stay stalled until the process ends.
  static State& state() {
    static State* s = new State;
    return *s;
  }

  static bool named(int fd, const std::string& name) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
    return n >= ssize_t(name.size()) && std::string(path, std::size_t(n)).ends_with(name);
  }

  static ssize_t read(int fd, void* buffer, std::size_t size) {
    State& s = state();
    Kind kind;
    long long after;
    int pipe;
    {
      const std::lock_guard lock(s.mutex);
      if (!named(fd, s.name)) return ::read(fd, buffer, size);
      kind = s.kind;
      after = s.after;
      pipe = s.pipe[0];
    }
    if (::lseek(fd, 0, SEEK_CUR) == 0) ++s.starts;
    switch (kind) {
      case Kind::Fail:
        errno = EIO;
        return -1;
      case Kind::Trickle:
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ::read(fd, buffer, std::min<std::size_t>(size, 4096));
      case Kind::Stall:
        if (::lseek(fd, 0, SEEK_CUR) >= after) {
          ++s.stalled;
          char c;
          while (::read(pipe, &c, 1) < 0 && errno == EINTR) {
          }
          --s.stalled;
        }
        return ::read(fd, buffer, size);
    }
    return -1;
  }
};

}  // namespace fixtures

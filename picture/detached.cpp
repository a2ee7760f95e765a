/*
 * Runs work on detached threads and counts those not yet ended in one shared Running, which
 * waitForDetached() watches until it reaches zero.
 */
#include "detached.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace picture {

namespace {

struct Running {
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;
};

// Never destroyed: a thread left running at exit may still end after the statics go.
Running& running() {
  static Running* instance = new Running;
  return *instance;
}

}  // namespace

void startDetached(std::function<void()> work) {
  Running& r = running();
  {
    const std::lock_guard lock(r.mutex);
    // Counted before the thread exists, so a wait begun right after startDetached() cannot miss
    // it.
    ++r.count;
  }
  const auto ended = [&r] {
    const std::lock_guard lock(r.mutex);
    --r.count;
    r.ended.notify_all();
  };
  try {
    std::thread([work = std::move(work), ended] {
      work();
      ended();
    }).detach();
  } catch (...) {
    // No thread started, so nothing else would take the count back.
    ended();
    throw;
  }
}

bool waitForDetached(std::chrono::milliseconds timeout) {
  Running& r = running();
  std::unique_lock lock(r.mutex);
  return r.ended.wait_for(lock, timeout, [&r] { return r.count == 0; });
}

}  // namespace picture

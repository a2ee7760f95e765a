// Waiting on the UI thread for work on another thread, with the windows alive: they
// paint and answer the window manager meanwhile. The user's input (a key, a mouse button,
// the wheel, closing a window; not pointer motion) abandons the work: it is held back,
// and handled in its order once the handler that waited has unwound, as if it had come
// after. The ticks of the timers named below wait for that too.
#pragma once

#include <QObject>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

namespace tk {

// Thrown out of a wait that input ended: the handler's remaining steps do not run, as
// after a failure, but nothing is shown (Guard lets it pass without a box).
class Abandoned : public std::exception {
 public:
  const char* what() const noexcept override { return "abandoned for new input"; }
};

class LoadLoop {
 public:
  // Input that comes while this waits sets abandon, for the work to stop at its next check.
  explicit LoadLoop(std::atomic<bool>& abandon);
  ~LoadLoop();
  LoadLoop(const LoadLoop&) = delete;
  LoadLoop& operator=(const LoadLoop&) = delete;

  // Called from any thread, even after the loop has gone: makes it look again.
  std::function<void()> Waker() const;

  // Runs the windows until done() holds, calling woken() after each wake first. Throws
  // Abandoned when input comes first; loops running inside this one end too.
  void Run(const std::function<bool()>& done, const std::function<void()>& woken);

 private:
  struct Wake;
  std::atomic<bool>& abandon_;
  std::shared_ptr<Wake> wake_;
};

// The timer events of this object that fall due while a load waits are handled after it,
// one for all of them.
void DeferDuringLoads(QObject* timer);

}  // namespace tk

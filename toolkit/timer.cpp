#include "timer.h"

#include "application.h"
#include "loadloop.h"

namespace tk {

Timer::Timer(QObject* parent) : QObject(parent) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &Timer::Tick);
  DeferDuringLoads(&timer_);  // a tick never runs inside a handler that loads
  timer_.start();
}

void Timer::SetInterval(int ms) {
  timer_.setInterval(ms);
  if (enabled_) timer_.start();  // the new interval counts from now
}

void Timer::SetEnabled(bool on) {
  enabled_ = on;
  if (on)
    timer_.start();
  else
    timer_.stop();
}

void Timer::Tick() {
  if (OnTimer) Guard(OnTimer, this);
}

}  // namespace tk

// A timer that ticks for the whole run while enabled.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace tk {

class Timer : public QObject {
  Q_OBJECT
 public:
  explicit Timer(QObject* parent = nullptr);

  std::function<void()> OnTimer;

  int Interval() const { return timer_.interval(); }
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);

  // Runs one tick now, as if the interval had passed.
  void Tick();

 private:
  QTimer timer_;
  bool enabled_ = true;
};

}  // namespace tk

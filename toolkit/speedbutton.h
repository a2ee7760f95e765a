// Flat push buttons on a tool band bar. They never take the keyboard focus, so
// key presses go to the window.
#pragma once

#include <QFrame>
#include <QToolButton>
#include <functional>

namespace tk {

class SpeedButton : public QToolButton {
  Q_OBJECT
 public:
  explicit SpeedButton(QWidget* parent = nullptr);

  std::function<void()> OnClick;
  // A click made by the program: runs the handler as a user's click would.
  void Click();

 protected:
  bool event(QEvent* event) override;
};

// A bar aligned to the top edge of its parent, as wide as the parent.
class CoolBar : public QFrame {
  Q_OBJECT
 public:
  explicit CoolBar(QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tk

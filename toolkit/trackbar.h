// A slider. Change runs for every change of the position, the user's and the program's.
#pragma once

#include <QSlider>
#include <functional>
#include <string>

namespace tk {

class TrackBar : public QSlider {
  Q_OBJECT
 public:
  explicit TrackBar(QWidget* parent = nullptr);

  std::function<void()> OnChange;

  int Position() const { return value(); }
  void SetPosition(int position) { setValue(position); }  // clamped to the range
  // What a screen reader says of the position besides the number.
  void SetDescription(const std::string& text);

 protected:
  bool event(QEvent* event) override;
};

}  // namespace tk

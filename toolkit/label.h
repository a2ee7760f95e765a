// A caption with a click and hover events.
#pragma once

#include <QLabel>
#include <functional>
#include <string>

namespace tk {

class Label : public QLabel {
  Q_OBJECT
 public:
  explicit Label(QWidget* parent = nullptr);

  std::function<void()> OnClick;
  std::function<void()> OnMouseEnter;
  std::function<void()> OnMouseLeave;

  // A click made by the program (a screen reader's press), run as a user's click.
  void Click();

  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& caption);
  // A colour by its layout name: clWindowText, clBlue, clGreen, ...
  void SetFontColor(const char* colorName);
  QColor FontColor() const;

 protected:
  bool event(QEvent* event) override;
  // Grows to show the whole caption where the font is wider than the layout's.
  void autoSize();
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

}  // namespace tk

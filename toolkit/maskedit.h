// A field under an edit mask, given by the layout property editMask in the
// form "mask;saveLiterals;blank" ("99;0; "). The mask may hold digit positions
// only: 9 an optional digit, 0 a required one, ASCII digits only. Typing
// overwrites; an empty position shows as the blank. Change runs for every
// change of the text, the user's and the program's, at once, also from inside
// another Change run. A text the program sets puts the caret at the start; one
// the field already shows changes nothing, neither Change nor the caret.
#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

namespace tk {

class MaskEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit MaskEdit(QWidget* parent = nullptr);

  std::function<void()> OnChange;

  // The text as shown, a blank for each empty position: "5 ", "  ".
  std::string Text() const;
  // Characters the mask does not take at their place are left out.
  void SetText(const std::string& text);
  // The text without the blanks at its end: "" while nothing is entered.
  std::string Value() const;

 protected:
  bool event(QEvent* event) override;

 private:
  QChar blank_ = QLatin1Char(' ');
  QString shown_;  // the text the last Change run was for
};

}  // namespace tk

// An editable drop-down whose text and entries are byte strings: a text set by
// the program is read back exactly, even where it is not valid UTF-8. Unlike
// QComboBox it completes nothing: the text is what was typed or picked.
#pragma once

#include <QComboBox>
#include <functional>
#include <string>

namespace tk {

class ComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ComboBox(QWidget* parent = nullptr);

  std::function<void(char key)> OnKeyPress;

  std::string Text() const;
  void SetText(const std::string& text);

  // The drop-down list.
  int Count() const { return count(); }
  std::string Item(int index) const;  // throws ListIndexError
  void Add(const std::string& item);
  void Delete(int index);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void remember(const std::string& bytes);

  // The bytes behind the text last set by the program or picked from the list,
  // and how they were shown: while the shown text is unchanged, Text() gives them.
  std::string bytes_;
  QString shown_;
};

}  // namespace tk

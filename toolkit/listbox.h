// A list of byte strings. Click reports the user's selections (mouse or keyboard),
// never the program's; a press on an entry reports it even when it was selected
// already, as a Windows list box does. The user never clears the selection: a
// click beside the entries, Ctrl with a click or with Space leave it as it is,
// so a double-click beside them finds it too. Reading an entry outside
// the list raises ListIndexError. Appends are cheap: the view learns of them in
// one batch when control returns to the message loop, so a folder of 100,000
// names fills the list at once. The list with the keyboard focus always shows
// it, also while no entry is chosen. An entry cut off at the edge shows its
// whole name as a tooltip.
#pragma once

#include <QListView>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tk {

class ListIndexError : public std::out_of_range {
 public:
  explicit ListIndexError(int index);
};

class ListBoxModel;

class ListBox : public QListView {
  Q_OBJECT
 public:
  explicit ListBox(QWidget* parent = nullptr);
  ~ListBox() override;

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;
  std::function<void(char key)> OnKeyPress;

  void Clear();
  void Add(const std::string& item);
  int Count() const { return int(items_.size()); }
  const std::string& Item(int index) const;  // throws ListIndexError

  int ItemIndex() const;
  void SetItemIndex(int index);  // -1 selects nothing; never fires OnClick

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  friend class ListBoxModel;
  void flush();

  std::vector<std::string> items_;
  ListBoxModel* model_;
  int userInput_ = 0;
  bool clicked_ = false;  // OnClick ran for the input being handled
  bool flushQueued_ = false;
};

}  // namespace tk

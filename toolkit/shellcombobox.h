// The drive chooser: a drop-down of My Computer with its drives and folders,
// each with the desktop's icon for its kind. Click and then Change report an
// entry the user picks; the program's own changes report nothing. Exit reports
// that the focus went to another control. The entries are there from the chooser's
// polish on, which comes before its window is first shown, and are read again each
// time it is shown, so removable volumes come and go.
#pragma once

#include <QComboBox>
#include <functional>
#include <string>
#include <vector>

#include "shellnamespace.h"

namespace tk {

class ShellComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ShellComboBox(QWidget* parent = nullptr);

  std::function<void()> OnClick;
  std::function<void()> OnChange;
  std::function<void()> OnExit;

  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index) { setCurrentIndex(index); }
  // The selected entry's path: drive-form for a drive or folder, the display
  // name for an entry outside the file system; empty when none is selected.
  std::string Path() const;

 protected:
  bool event(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void fill();

  std::vector<platform::ShellEntry> entries_;
  bool iconsSet_ = false;
};

}  // namespace tk

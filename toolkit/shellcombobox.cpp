#include "shellcombobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QIcon>
#include <QProxyStyle>
#include <QStyle>
#include <algorithm>

#include "application.h"
#include "drives.h"
#include "properties.h"

namespace tk {

namespace {

// The theme's icon for the kind of entry, or our own where the theme has none.
QIcon iconFor(platform::ShellKind kind, const QStyle* style) {
  const auto themed = [](std::initializer_list<const char*> names, const QIcon& own) {
    for (const char* name : names) {
      const QIcon icon = QIcon::fromTheme(QLatin1String(name));
      if (!icon.isNull()) return icon;
    }
    return own;
  };
  switch (kind) {
    case platform::ShellKind::Computer:
      return themed({"computer"}, style->standardIcon(QStyle::SP_ComputerIcon));
    case platform::ShellKind::Drive:
      return themed({"drive-harddisk"}, style->standardIcon(QStyle::SP_DriveHDIcon));
    case platform::ShellKind::RemovableDrive:  // the style has none
      return themed({"drive-removable-media-usb", "drive-removable-media"},
                    QIcon(QStringLiteral(":/removable.png")));
    case platform::ShellKind::Folder:
      return themed({"folder-documents", "folder"}, style->standardIcon(QStyle::SP_DirIcon));
    case platform::ShellKind::ControlPanel:
      return themed({"preferences-system"}, style->standardIcon(QStyle::SP_DesktopIcon));
  }
  return {};
}

// Styles that drop a menu rather than a list (Fusion among them) show every entry; the
// list form keeps to the rows asked for.
class ListDropDown : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace

ShellComboBox::ShellComboBox(QWidget* parent)
    : QComboBox(parent), entries_(platform::MyComputerEntries()) {
  auto* style = new ListDropDown;
  style->setParent(this);
  setStyle(style);
  setMaxVisibleItems(8);
  // Both run even when Click hides the chooser, as the browser's handler does.
  connect(this, &QComboBox::activated, this, [this] {
    if (OnClick) Guard(OnClick);
    if (OnChange) Guard(OnChange);
  });
}

std::string ShellComboBox::Path() const {
  const int index = currentIndex();
  return index < 0 ? std::string() : entries_[index].Path;
}

void ShellComboBox::showEvent(QShowEvent* event) {
  // Volumes plugged in or taken out since it was last open come and go now.
  platform::ReadRemovableVolumes();
  std::vector<platform::ShellEntry> entries = platform::MyComputerEntries();
  if (entries != entries_) {
    const std::string path = Path();
    entries_ = std::move(entries);
    clear();
    fill();
    // The program's own change: it fires nothing.
    const auto same =
        std::find_if(entries_.begin(), entries_.end(),
                     [&path](const platform::ShellEntry& e) { return e.Path == path; });
    setCurrentIndex(same == entries_.end() ? 0 : int(same - entries_.begin()));
    iconsSet_ = false;
  }
  // The icons come from the desktop's theme, whose lookup costs more than the rest of
  // the main window together: only once the chooser is shown.
  if (!iconsSet_) {
    for (int i = 0; i < count(); ++i) setItemIcon(i, iconFor(entries_[i].Kind, style()));
    iconsSet_ = true;
  }
  QComboBox::showEvent(event);
}

void ShellComboBox::fill() {
  for (const auto& entry : entries_) addItem(QString::fromStdString(entry.DisplayName));
}

bool ShellComboBox::event(QEvent* event) {
  applyLayoutProperty(this, event);
  // The entries come after the layout's font: a font change lays out every entry of the
  // list at once, shown or not, while entries added later wait until the list is shown.
  if (event->type() == QEvent::Polish && count() == 0) fill();
  return QComboBox::event(event);
}

void ShellComboBox::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // Leaving for a drop-down list (our own takes the focus without the popup
  // reason the first time it opens), or with the whole window when another
  // window becomes active, is not moving to another control.
  const QWidget* to = QApplication::focusWidget();
  const bool toOwnList = to && to->window() == view()->window();
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason ||
      toOwnList)
    return;
  if (OnExit) Guard(OnExit);
}

}  // namespace tk

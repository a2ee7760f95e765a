#include "shellcombobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QIcon>
#include <QStyle>

#include "application.h"
#include "properties.h"

namespace tk {

namespace {

// The theme's icon for the kind of entry, or the style's where the theme has none.
QIcon iconFor(platform::ShellKind kind, const QStyle* style) {
  const auto themed = [style](std::initializer_list<const char*> names,
                              QStyle::StandardPixmap own) {
    for (const char* name : names) {
      const QIcon icon = QIcon::fromTheme(QLatin1String(name));
      if (!icon.isNull()) return icon;
    }
    return style->standardIcon(own);
  };
  switch (kind) {
    case platform::ShellKind::Computer:
      return themed({"computer"}, QStyle::SP_ComputerIcon);
    case platform::ShellKind::Drive:
      return themed({"drive-harddisk"}, QStyle::SP_DriveHDIcon);
    case platform::ShellKind::Folder:
      return themed({"folder-documents", "folder"}, QStyle::SP_DirIcon);
    case platform::ShellKind::ControlPanel:
      return themed({"preferences-system"}, QStyle::SP_DesktopIcon);
  }
  return {};
}

}  // namespace

ShellComboBox::ShellComboBox(QWidget* parent)
    : QComboBox(parent), entries_(platform::MyComputerEntries()) {
  // Styles that drop a menu rather than a list (Fusion among them) show every
  // entry; the list form keeps to the rows asked for.
  setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  setMaxVisibleItems(8);
  for (const auto& entry : entries_) addItem(QString::fromStdString(entry.DisplayName));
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
  // The icons come from the desktop's theme, whose lookup costs more than the rest of
  // the main window together: only once the chooser is first shown.
  if (!iconsSet_) {
    for (int i = 0; i < count(); ++i) setItemIcon(i, iconFor(entries_[i].Kind, style()));
    iconsSet_ = true;
  }
  QComboBox::showEvent(event);
}

bool ShellComboBox::event(QEvent* event) {
  applyLayoutProperty(this, event);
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

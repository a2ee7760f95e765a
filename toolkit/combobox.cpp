#include "combobox.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "accessible.h"
#include "application.h"
#include "listbox.h"
#include "properties.h"

namespace tk {

namespace {
constexpr int BytesRole = Qt::UserRole;
}

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
  installAccessibility();
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);  // the history is the program's to keep
  // The text is what the user typed: nothing completes it from the history,
  // neither inline nor in a popup.
  setCompleter(nullptr);
  // Keys reach the edit field directly or through the combo box, depending on
  // which of the two has the focus: watch both.
  lineEdit()->installEventFilter(this);
  installEventFilter(this);
  connect(this, &QComboBox::activated, this,
          [this](int index) { remember(itemData(index, BytesRole).toByteArray().toStdString()); });
}

std::string ComboBox::Text() const {
  return currentText() == shown_ ? bytes_ : currentText().toStdString();
}

void ComboBox::SetText(const std::string& text) {
  const QString shown = QString::fromStdString(text);
  setEditText(shown);
  bytes_ = text;
  shown_ = shown;
}

void ComboBox::remember(const std::string& bytes) {
  bytes_ = bytes;
  shown_ = currentText();
}

std::string ComboBox::Item(int index) const {
  if (index < 0 || index >= count()) throw ListIndexError(index);
  return itemData(index, BytesRole).toByteArray().toStdString();
}

void ComboBox::Add(const std::string& item) {
  // Adding to the list must not change the text being edited.
  const QString text = currentText();
  addItem(QString::fromStdString(item), QByteArray::fromStdString(item));
  setEditText(text);
}

void ComboBox::Delete(int index) {
  if (index < 0 || index >= count()) throw ListIndexError(index);
  const QString text = currentText();
  removeItem(index);
  setEditText(text);
}

bool ComboBox::event(QEvent* event) {
  applyLayoutProperty(this, event);
  // The edit field holds the focus inside the box: it carries the layout's name too.
  if (event->type() == QEvent::Show) lineEdit()->setAccessibleName(accessibleName());
  return QComboBox::event(event);
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == lineEdit() || watched == this) && event->type() == QEvent::KeyPress &&
      OnKeyPress) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.size() == 1 && text.at(0).unicode() < 128) {
      const char key = char(text.at(0).unicode());
      Guard([this, key] { OnKeyPress(key); });
      if (key == '\r') return true;  // Enter is the handler's alone
    }
  }
  return QComboBox::eventFilter(watched, event);
}

}  // namespace tk

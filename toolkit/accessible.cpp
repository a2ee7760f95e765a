/*
 * Supplies the accessibility interfaces for the toolkit's labels, combo boxes and pictures, and
 * tells clients when what they show has changed. Once installAccessibility has registered the
 * factory, Qt passes it an object that needs an interface, and the factory picks the adapter by
 * the object's type. The adapters keep no copy of the content: each query reads the widget as it
 * is at that moment. A change is therefore visible to the next query, but a client learns that it
 * should ask again through announceNewContent.
 */
#include "accessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLineEdit>

#include "combobox.h"
#include "image.h"
#include "isolate.h"
#include "label.h"

namespace tk {

namespace {

class LabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit LabelAccessible(Label* label) : QAccessibleWidget(label) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The caller receives a bare void pointer and treats it as the text interface. The cast moves
    // it to that base; a plain "this" would point at the other base and call the wrong virtual
    // functions.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::Role role() const override {
    // Decided at each query, so a click handler set or removed after this object was made still
    // changes the role.
    return label()->OnClick ? QAccessible::Button : QAccessible::StaticText;
  }

  QString text(QAccessible::Text t) const override {
    const bool named = !label()->accessibleName().isEmpty();
    // The caption goes out under one heading only: as the name of an unnamed label, or as the
    // value of a named one.
    if (t == QAccessible::Name && !named) return caption();
    if (t == QAccessible::Value && named) return caption();
    return QAccessibleWidget::text(t);  // the description falls back to the hint
  }

  QStringList actionNames() const override {
    return label()->OnClick ? QStringList{pressAction()} : QStringList{};
  }

  void doAction(const QString& action) override {
    if (action == pressAction()) label()->Click();
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // The caption as read-only text, with no selection and no caret.
  QString text(int start, int end) const override { return caption().mid(start, end - start); }
  // Offsets count in the trimmed caption: "Папки" followed by 41 spaces has 5 characters, and
  // valid offsets are 0 to 4.
  int characterCount() const override { return int(caption().size()); }
  // Treats the caption as one line starting at the left edge of the contents. For offset 2 of
  // "Путь:" the left edge is the width of "Пу" and the width is that of "т"; the height is the
  // whole area's. An offset outside the caption gives an empty rectangle.
  QRect characterRect(int offset) const override {
    const QFontMetrics metrics = label()->fontMetrics();
    const QString shown = caption();
    if (offset < 0 || offset >= shown.size()) return {};
    const QRect area = label()->contentsRect();
    const int left = area.left() + metrics.horizontalAdvance(shown.left(offset));
    const QRect glyph(left, area.top(), metrics.horizontalAdvance(shown.at(offset)), area.height());
    // Measured in the label's own coordinates, but accessibility clients work in screen
    // coordinates.
    return glyph.translated(label()->mapToGlobal(QPoint(0, 0)));
  }
  // Tries each character's rectangle in turn, so the point is in screen coordinates too. A point
  // beside the text, or an empty caption, gives -1.
  int offsetAtPoint(const QPoint& point) const override {
    for (int i = 0; i < characterCount(); ++i)
      if (characterRect(i).contains(point)) return i;
    return -1;
  }
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  void scrollToSubstring(int, int) override {}
  // Reports the whole caption as a single run without attributes, whatever offset is asked for.
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  Label* label() const { return static_cast<Label*>(widget()); }
  // Cuts trailing spaces only; leading ones stay, and a caption of nothing but spaces becomes
  // empty.
  QString caption() const {
    QString shown = label()->text();
    while (!shown.isEmpty() && shown.back().isSpace()) shown.chop(1);
    return shown;
  }
};

// Qt names an editable combo box by its text on this desktop; the path box is named
// by its layout, its text is its value. The children are Qt's: the drop-down list and
// the edit field, which holds the focus.
class ComboBoxAccessible : public QAccessibleWidget {
 public:
  explicit ComboBoxAccessible(ComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return box()->currentText();
    if (t == QAccessible::Name && box()->accessibleName().isEmpty()) return box()->currentText();
    return QAccessibleWidget::text(t);
  }

  // This count, child() and indexOfChild() must agree: 0 is the list, 1 the edit field.
  int childCount() const override { return 2; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1) return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child->object() == box()->view()) return 0;
    if (child->object() == box()->lineEdit()) return 1;
    return -1;
  }
  // Only the edit field is found by position, in screen coordinates; a point on the arrow button
  // gives nullptr.
  QAccessibleInterface* childAt(int x, int y) const override {
    const QRect field(box()->lineEdit()->mapToGlobal(QPoint(0, 0)), box()->lineEdit()->size());
    return field.contains(x, y) ? child(1) : nullptr;
  }
  QAccessibleInterface* focusChild() const override { return child(1); }

  QStringList actionNames() const override { return {showMenuAction()}; }
  // One action toggles the list: it closes an open one and opens a closed one.
  void doAction(const QString& action) override {
    if (action != showMenuAction()) return;
    if (box()->view()->isVisible())
      box()->hidePopup();
    else
      box()->showPopup();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  ComboBox* box() const { return static_cast<ComboBox*>(widget()); }
};

class ImageAccessible : public QAccessibleWidget {
 public:
  explicit ImageAccessible(Image* image) : QAccessibleWidget(image, QAccessible::Graphic) {}

  QString text(QAccessible::Text t) const override {
    // A text set on the widget itself wins; the picture's path only fills a gap.
    const QString own = QAccessibleWidget::text(t);
    if (!own.isEmpty()) return own;
    const std::string& path = image()->PicturePath();
    if (t == QAccessible::Name) return QString::fromStdString(path);
    // Keeps what follows the last backslash: in "C:\Photos\a.jpg" it is at 9, so the name starts
    // at 10. Without a backslash, npos + 1 wraps to 0 and the whole path is used.
    if (t == QAccessible::Description && !image()->accessibleName().isEmpty() && !path.empty())
      return QString::fromStdString(picture::isolated(path.substr(path.rfind('\\') + 1)));
    return {};
  }

 private:
  Image* image() const { return static_cast<Image*>(widget()); }
};

// The casts also match subclasses, so the class name Qt passes is not needed. Returning nullptr
// lets Qt go on to its other factories. Qt takes over the new interface and deletes it.
QAccessibleInterface* factory(const QString&, QObject* object) {
  if (auto* label = qobject_cast<Label*>(object)) return new LabelAccessible(label);
  if (auto* image = qobject_cast<Image*>(object)) return new ImageAccessible(image);
  if (auto* box = qobject_cast<ComboBox*>(object)) return new ComboBoxAccessible(box);
  return nullptr;
}

}  // namespace

void installAccessibility() {
  QAccessible::installFactory(factory);  // Qt keeps a factory once, however often it comes
}

// Sends both events because the same change can affect either: a new picture alters the name of an
// unnamed image, but the description of a named one.
void announceNewContent(QWidget* widget) {
  QAccessibleEvent name(widget, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&name);
  QAccessibleEvent description(widget, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&description);
}

}  // namespace tk

#include "label.h"

#include <QAccessible>
#include <QMouseEvent>

#include "accessible.h"
#include "application.h"
#include "properties.h"

namespace tk {

Label::Label(QWidget* parent) : QLabel(parent) {
  // Captions keep their trailing spaces: they widen the click area.
  setTextFormat(Qt::PlainText);
  installAccessibility();
}

void Label::SetFontColor(const char* colorName) {
  setFontColor(this, colorByName(QLatin1String(colorName)));
}

QColor Label::FontColor() const { return palette().color(QPalette::WindowText); }

void Label::SetCaption(const std::string& caption) {
  const QString before = text();
  setText(QString::fromStdString(caption));
  // QLabel announces a new caption only as the name of a label the layout left unnamed.
  if (!accessibleName().isEmpty() && before != text()) {
    QAccessibleTextUpdateEvent update(this, 0, before, text());
    QAccessible::updateAccessibility(&update);
  }
  // A hidden label is sized when it is shown: a hidden window's fonts stay unloaded.
  if (isVisible()) autoSize();
}

void Label::autoSize() {
  const int needed = sizeHint().width();
  if (needed > width()) resize(needed, height());
}

bool Label::event(QEvent* event) {
  applyLayoutProperty(this, event);
  if (event->type() == QEvent::Show) autoSize();
  return QLabel::event(event);
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Click();
}

void Label::Click() {
  if (OnClick) Guard(OnClick);
}

void Label::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  if (OnMouseEnter) Guard(OnMouseEnter);
}

void Label::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  if (OnMouseLeave) Guard(OnMouseLeave);
}

}  // namespace tk

/*
 * Turns the dynamic properties a layout sets into palette and font changes on the widget.
 * applyLayoutProperty ignores every event but a property change, reads the new value back from the
 * widget and acts on four names; other names change nothing. Each branch copies the widget's
 * current palette or font, alters its own part and sets it back, so the properties can arrive in
 * any order.
 */
#include "properties.h"

#include <QApplication>
#include <QDynamicPropertyChangeEvent>
#include <QWidget>

#include "fonts.h"

namespace tk {

QColor colorByName(const QString& name) {
  if (name == QLatin1String("clBtnFace")) return QApplication::palette().color(QPalette::Button);
  // The desktop colour of the systems these layouts were drawn for.
  if (name == QLatin1String("clBackground")) return QColor(0, 78, 152);
  if (name == QLatin1String("clGreen")) return QColor(0, 128, 0);
  if (name == QLatin1String("clBlue")) return QColor(0, 0, 255);
  if (name == QLatin1String("clWindowText") || name == QLatin1String("clBlack"))
    return QApplication::palette().color(QPalette::WindowText);
  // A name Qt does not know gives an invalid colour rather than an error.
  return QColor::fromString(name);
}

void setFontColor(QWidget* widget, const QColor& color) {
  QPalette p = widget->palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(role, color);
  widget->setPalette(p);
}

void applyLayoutProperty(QWidget* widget, QEvent* event) {
  if (event->type() != QEvent::DynamicPropertyChange) return;
  const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
  const QVariant value = widget->property(name.constData());
  if (name == "color") {
    const QColor c = colorByName(value.toString());
    QPalette p = widget->palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(role, c);
    widget->setPalette(p);
    // Without this a plain child widget would not paint its Window colour.
    widget->setAutoFillBackground(true);
  } else if (name == "fontColor") {
    setFontColor(widget, colorByName(value.toString()));
  } else if (name == "fontHeight") {
    QFont f = widget->font();
    // Text that is no number reads as 0, which setPixelSize refuses, so the size stays.
    f.setPixelSize(qAbs(value.toInt()));
    widget->setFont(f);
  } else if (name == "fontName") {
    QFont f = widget->font();
    f.setFamily(InstalledFamily(value.toString()));
    widget->setFont(f);
  }
}

}  // namespace tk

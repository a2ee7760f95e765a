// Layout properties that Qt's widgets do not have by those names. The layouts
// set them as dynamic properties (stdset="0" in the .ui files); every component
// applies them when they are set:
//   color       background colour ("#cdcdcd", or a system colour name "clBtnFace")
//   fontColor   text colour
//   fontHeight  character height in pixels (negative as in the layouts: -11 is 11 px)
//   fontName    font family as designed, drawn with its installed stand-in (fonts.h)
#pragma once

#include <QColor>
#include <QString>

class QEvent;
class QWidget;

namespace tk {

// Colours by the names the layouts use: clBtnFace, clBackground, clGreen, clBlue,
// clWindowText, clBlack, or any name QColor understands.
QColor colorByName(const QString& name);

// Call from a component's event(): applies the property a DynamicPropertyChange names.
void applyLayoutProperty(QWidget* widget, QEvent* event);

void setFontColor(QWidget* widget, const QColor& color);

}  // namespace tk

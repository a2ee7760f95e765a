#include "maskedit.h"

#include <QDynamicPropertyChangeEvent>
#include <QRegularExpressionValidator>
#include <stdexcept>

#include "application.h"
#include "properties.h"

namespace tk {

namespace {

// Qt's mask letters for digits are the other way round: 0 optional, 9 required.
QString qtDigitMask(const QString& mask) {
  QString out;
  for (QChar c : mask) {
    if (c == QLatin1Char('9'))
      out += QLatin1Char('0');
    else if (c == QLatin1Char('0'))
      out += QLatin1Char('9');
    else
      throw std::invalid_argument("Edit mask " + mask.toStdString() + ": digit positions only");
  }
  return out;
}

}  // namespace

MaskEdit::MaskEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] {
    // Qt also reports a keystroke the mask turned away; only a new text is a change.
    if (displayText() == shown_) return;
    shown_ = displayText();
    if (OnChange) Guard(OnChange);
  });
}

std::string MaskEdit::Text() const { return displayText().toStdString(); }

void MaskEdit::SetText(const std::string& text) {
  // Writing what is shown changes nothing, not even where the user types next.
  if (text == Text() || text == Value()) return;
  setText(QString::fromStdString(text));
  // As in a native edit control, a new text puts the caret at its start, so the
  // next digit typed overwrites the first position.
  setCursorPosition(0);
}

std::string MaskEdit::Value() const {
  QString value = displayText();
  while (!value.isEmpty() && value.back() == blank_) value.chop(1);
  return value.toStdString();
}

bool MaskEdit::event(QEvent* event) {
  applyLayoutProperty(this, event);
  if (event->type() == QEvent::DynamicPropertyChange &&
      static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "editMask") {
    const QStringList fields = property("editMask").toString().split(QLatin1Char(';'));
    // The literals field does not matter: a mask of digit positions has no literals.
    const QString blank = fields.value(2);
    blank_ = blank.isEmpty() ? QLatin1Char('_') : blank.at(0);
    setInputMask(qtDigitMask(fields.value(0)) + QLatin1Char(';') + blank_);
    // Qt's mask takes the digits of every script; the value is read as ASCII.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(
            QStringLiteral("[0-9%1]*").arg(QRegularExpression::escape(QString(blank_)))),
        this));
    shown_ = displayText();
  }
  return QLineEdit::event(event);
}

}  // namespace tk

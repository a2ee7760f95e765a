/*
 * User and program clicks both end in Click, which runs the handler under Guard; the bar keeps its
 * parent's width by filtering the parent's events.
 */
#include "speedbutton.h"

#include <QEvent>

#include "application.h"
#include "properties.h"

namespace tk {

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAutoRaise(true);
  connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void SpeedButton::Click() {
  if (OnClick) Guard(OnClick, this);
}

bool SpeedButton::event(QEvent* event) {
  applyLayoutProperty(this, event);
  return QToolButton::event(event);
}

CoolBar::CoolBar(QWidget* parent) : QFrame(parent) {
  if (parent) parent->installEventFilter(this);
}

bool CoolBar::eventFilter(QObject* watched, QEvent* event) {
  // Only the width follows, the height stays; the event is passed on, so the parent still handles
  // its own resize.
  if (watched == parent() && event->type() == QEvent::Resize)
    setGeometry(0, 0, parentWidget()->width(), height());
  return QFrame::eventFilter(watched, event);
}

}  // namespace tk

/*
 * Adapts QSlider's signal and event hooks to an optional callback and the layout property.
 */
#include "trackbar.h"

#include "application.h"
#include "properties.h"

namespace tk {

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  connect(this, &QSlider::valueChanged, this, [this] {
    // OnChange is read at each change, so it may be set or replaced later.
    if (OnChange) Guard(OnChange);
  });
}

void TrackBar::SetDescription(const std::string& text) {
  setAccessibleDescription(QString::fromStdString(text));
}

bool TrackBar::event(QEvent* event) {
  applyLayoutProperty(this, event);
  return QSlider::event(event);
}

}  // namespace tk

#include "accessible.h"

#include "image.h"
#include "isolate.h"
#include "label.h"

#include <QAccessibleWidget>

namespace tk {

namespace {

class LabelAccessible : public QAccessibleWidget {
 public:
  explicit LabelAccessible(Label* label) : QAccessibleWidget(label) {}

  QAccessible::Role role() const override {
    return label()->OnClick ? QAccessible::Button : QAccessible::StaticText;
  }

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !label()->accessibleName().isEmpty())
      return QAccessibleWidget::text(t);  // the description falls back to the hint
    QString caption = label()->text();
    while (!caption.isEmpty() && caption.back().isSpace()) caption.chop(1);
    return caption;
  }

  QStringList actionNames() const override {
    return label()->OnClick ? QStringList{pressAction()} : QStringList{};
  }

  void doAction(const QString& action) override {
    if (action == pressAction()) label()->Click();
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  Label* label() const { return static_cast<Label*>(widget()); }
};

class ImageAccessible : public QAccessibleWidget {
 public:
  explicit ImageAccessible(Image* image) : QAccessibleWidget(image, QAccessible::Graphic) {}

  QString text(QAccessible::Text t) const override {
    const QString own = QAccessibleWidget::text(t);
    if (!own.isEmpty()) return own;
    const std::string& path = image()->PicturePath();
    if (t == QAccessible::Name) return QString::fromStdString(path);
    if (t == QAccessible::Description && !image()->accessibleName().isEmpty() && !path.empty())
      return QString::fromStdString(picture::isolated(path.substr(path.rfind('\\') + 1)));
    return {};
  }

 private:
  Image* image() const { return static_cast<Image*>(widget()); }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
  if (auto* label = qobject_cast<Label*>(object)) return new LabelAccessible(label);
  if (auto* image = qobject_cast<Image*>(object)) return new ImageAccessible(image);
  return nullptr;
}

}  // namespace

void installAccessibility() {
  QAccessible::installFactory(factory);  // Qt keeps a factory once, however often it comes
}

void announceNewContent(QWidget* widget) {
  QAccessibleEvent name(widget, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&name);
  QAccessibleEvent description(widget, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&description);
}

}  // namespace tk

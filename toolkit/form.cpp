#include "form.h"

#include "application.h"
#include "fonts.h"
#include "properties.h"

#include <QAction>
#include <QCloseEvent>
#include <QDynamicPropertyChangeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace tk {

Form::Form(QWidget* parent)
    : QMainWindow(parent), mainForm_(Application::instance()->MainForm() == nullptr) {
  QFont f(InstalledFamily(QStringLiteral("MS Sans Serif")));
  f.setPixelSize(11);
  // The designed system font, for message boxes and menus too. Qt's own default would
  // be looked up through fontconfig's fallback search by the first edit field.
  if (mainForm_) QApplication::setFont(f);
  setFont(f);
}

Form::~Form() {
  if (Application::instance()->ActiveForm() == this) Application::instance()->setActiveForm(nullptr);
}

void Form::Loaded() {
  const QSize client(property("clientWidth").toInt(), property("clientHeight").toInt());
  const QString border = property("borderStyle").toString();
  if (border == QLatin1String("bsToolWindow")) {
    // The main form stays a normal window so it keeps its place in the task bar.
    setWindowFlags(mainForm_ ? Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                             : Qt::Tool);
    if (centralWidget() && !client.isEmpty()) centralWidget()->setFixedSize(client);
    adjustSize();
    setFixedSize(sizeHint());
  } else if (!client.isEmpty()) {
    resize(client);
  }
  if (property("position").toString() == QLatin1String("poScreenCenter")) {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      const QRect r = s->availableGeometry();
      move(r.center() - rect().center());
    }
  } else if (property("left").isValid()) {
    move(property("left").toInt(), property("top").toInt());
  }
  if (property("windowState").toString() == QLatin1String("wsMaximized"))
    setWindowState(Qt::WindowMaximized);
  if (property("alphaBlend").isValid()) SetAlphaBlend(property("alphaBlend").toBool());
  if (property("alphaBlendValue").isValid()) SetAlphaBlendValue(property("alphaBlendValue").toInt());
  loaded_ = true;
}

void Form::FormCreate() {
  if (OnCreate) Guard(OnCreate);
}

std::string Form::Caption() const { return windowTitle().toStdString(); }

void Form::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

int Form::Width() const { return frameGeometry().width(); }
int Form::Height() const { return frameGeometry().height(); }

void Form::Show() {
  if (!isVisible()) {
    if (property("windowState").toString() == QLatin1String("wsMaximized"))
      showMaximized();
    else
      show();
  }
  raise();
  activateWindow();
}

void Form::Close() { close(); }

void Form::SetAlphaBlend(bool on) {
  alphaBlend_ = on;
  applyOpacity();
}

void Form::SetAlphaBlendValue(int value) {
  alphaBlendValue_ = qBound(0, value, 255);
  applyOpacity();
}

void Form::applyOpacity() { setWindowOpacity(alphaBlend_ ? alphaBlendValue_ / 255.0 : 1.0); }

void Form::BindMenuItem(QAction* item, std::function<void()> handler) {
  QObject::connect(item, &QAction::triggered, item, [handler = std::move(handler)] { Guard(handler); });
}

bool Form::event(QEvent* event) {
  applyLayoutProperty(this, event);
  if (event->type() == QEvent::WindowActivate) {
    // Activation runs when this becomes the active form, not when the focus
    // comes back to it from a message box of its own.
    Application* app = Application::instance();
    const bool handled = QMainWindow::event(event);
    if (app->ActiveForm() != this) {
      app->setActiveForm(this);
      if (OnActivate) Guard(OnActivate);
    }
    return handled;
  }
  if (event->type() == QEvent::Hide && Application::instance()->ActiveForm() == this)
    Application::instance()->setActiveForm(nullptr);
  return QMainWindow::event(event);
}

void Form::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (loaded_ && OnResize) Guard(OnResize);
}

void Form::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  if (OnKeyPress && text.size() == 1 && text.at(0).unicode() < 128) {
    const char key = char(text.at(0).unicode());
    Guard([this, key] { OnKeyPress(key); });
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void Form::closeEvent(QCloseEvent* event) {
  event->accept();
  if (mainForm_) Application::instance()->Terminate();
}

}  // namespace tk

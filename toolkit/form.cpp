#include "form.h"

#include <QAction>
#include <QCloseEvent>
#include <QDynamicPropertyChangeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QWheelEvent>
#include <optional>

#include "application.h"
#include "fonts.h"
#include "properties.h"

namespace tk {

namespace {

std::optional<Key> keyDown(int qtKey) {
  switch (qtKey) {
    case Qt::Key_PageUp:
      return Key::vkPrior;
    case Qt::Key_PageDown:
      return Key::vkNext;
    case Qt::Key_End:
      return Key::vkEnd;
    case Qt::Key_Home:
      return Key::vkHome;
    case Qt::Key_Left:
      return Key::vkLeft;
    case Qt::Key_Up:
      return Key::vkUp;
    case Qt::Key_Right:
      return Key::vkRight;
    case Qt::Key_Down:
      return Key::vkDown;
    case Qt::Key_F5:
      return Key::vkF5;
    case Qt::Key_F11:
      return Key::vkF11;
    default:
      return std::nullopt;
  }
}

constexpr int Notch = 120;  // of the wheel, in eighths of a degree

}  // namespace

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
  if (Application::instance()->ActiveForm() == this)
    Application::instance()->setActiveForm(nullptr);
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
    // The client area and the menu bar over it: what adjustSize() would give, without
    // polishing every control of a window that may stay hidden for the whole run.
    QSize size = client;
    if (QWidget* bar = menuWidget()) size.rheight() += bar->heightForWidth(size.width());
    setFixedSize(size);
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
  if (property("alphaBlendValue").isValid())
    SetAlphaBlendValue(property("alphaBlendValue").toInt());
  loaded_ = true;
}

void Form::FormCreate() {
  if (OnCreate) Guard(OnCreate, this);
}

// Qt takes "[*]" in a window title for the place of a modified mark and drops it;
// a caption is shown as it stands, so each one is doubled, Qt's way of quoting it.
std::string Form::Caption() const {
  return QString(windowTitle())
      .replace(QLatin1String("[*][*]"), QLatin1String("[*]"))
      .toStdString();
}

void Form::SetCaption(const std::string& caption) {
  setWindowTitle(
      QString::fromStdString(caption).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
}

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

void Form::SetFullScreen(bool on) {
  setWindowState(on ? windowState() | Qt::WindowFullScreen : windowState() & ~Qt::WindowFullScreen);
}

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
  QObject::connect(item, &QAction::triggered, item,
                   [item, handler = std::move(handler)] { Guard(handler, item); });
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
      if (OnActivate) Guard(OnActivate, this);
    }
    return handled;
  }
  if (event->type() == QEvent::Hide && Application::instance()->ActiveForm() == this)
    Application::instance()->setActiveForm(nullptr);
  return QMainWindow::event(event);
}

void Form::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (loaded_ && OnResize) Guard(OnResize, this);
}

void Form::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && property("closeOnEscape").toBool()) {
    Close();
    return;
  }
  auto* bar = qobject_cast<QMenuBar*>(menuWidget());
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier && bar &&
      !bar->actions().isEmpty()) {
    // As on Windows, F10 takes the keyboard to the menu bar: its first menu, dropped down.
    bar->setActiveAction(bar->actions().first());
    return;
  }
  const QString text = event->text();
  if (OnKeyPress && text.size() == 1 && text.at(0).unicode() < 128) {
    const char key = char(text.at(0).unicode());
    Guard([this, key] { OnKeyPress(key); }, this);
    return;
  }
  const std::optional<Key> key = text.isEmpty() ? keyDown(event->key()) : std::nullopt;
  if (OnKeyDown && key) {
    Guard([this, key] { OnKeyDown(*key); }, this);
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void Form::wheelEvent(QWheelEvent* event) {
  const int turned = event->angleDelta().y();
  if (turned == 0 || (!OnMouseWheelDown && !OnMouseWheelUp)) {
    QMainWindow::wheelEvent(event);
    return;
  }
  // Fine-grained wheels and touchpads send parts of a notch; a turn the other way starts afresh.
  if ((turned > 0) != (wheelTurned_ > 0)) wheelTurned_ = 0;
  wheelTurned_ += turned;
  const int notches = wheelTurned_ / Notch;
  wheelTurned_ -= notches * Notch;
  for (int i = 0; i < notches; ++i)
    if (OnMouseWheelUp) Guard(OnMouseWheelUp, this);
  for (int i = 0; i > notches; --i)
    if (OnMouseWheelDown) Guard(OnMouseWheelDown, this);
  event->accept();
}

void Form::closeEvent(QCloseEvent* event) {
  event->accept();
  if (mainForm_) Application::instance()->Terminate();
}

}  // namespace tk

#include "application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <new>

#include "detached.h"
#include "form.h"
#include "loadloop.h"

namespace tk {

namespace {

// What escaped a handler without being an exception.
class UnknownError : public std::exception {};

// The window a component is in; a timer is in the window it belongs to.
const QWidget* windowOf(const QObject* component) {
  for (; component; component = component->parent())
    if (component->isWidgetType()) return static_cast<const QWidget*>(component)->window();
  return nullptr;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // Closing the main form ends the program, whatever else is visible; closing
  // any other form only hides it. So the loop ends only through Terminate().
  setQuitOnLastWindowClosed(false);
}

Application::~Application() {
  DestroyForms();
  // Loads and decodes abandoned a moment ago end at their next check; one stuck in a read
  // of a share that stopped answering is left to the end of the process.
  picture::waitForDetached(std::chrono::milliseconds(300));
}

Application* Application::instance() {
  return static_cast<Application*>(QCoreApplication::instance());
}

QString Application::Title() const {
  const QString name = QFileInfo(applicationFilePath()).fileName();
  const QString stem =
      name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
  return stem.left(1) + stem.mid(1).toLower();
}

void Application::adopt(Form* form, std::function<void()> clear) {
  forms_.push_back({form, std::move(clear)});
}

void Application::runCreate(Form* form) {
  Guard([form] { form->FormCreate(); });
}

void Application::DestroyForms() {
  while (!forms_.empty()) {
    Owned owned = forms_.back();
    forms_.pop_back();
    delete owned.form;
    owned.clear();
  }
}

int Application::Run() {
  terminated_ = false;
  return exec();
}

void Application::Terminate() {
  terminated_ = true;
  quit();
}

void Application::Guard(const std::function<void()>& handler, const QObject* source) {
  try {
    handler();
  } catch (const Abandoned&) {
    // New input ended a load: as if it had never begun, and the input comes next.
  } catch (const std::exception& e) {
    HandleException(e, source);
  } catch (...) {
    HandleException(UnknownError(), source);
  }
}

void Application::HandleException(const std::exception& e, const QObject* source) {
  errorWindows_.push_back(windowOf(source));
  // The library's own text for these would be English and say little.
  if (dynamic_cast<const std::bad_alloc*>(&e))
    ShowMessage(QStringLiteral("Недостаточно памяти"));
  else if (dynamic_cast<const UnknownError*>(&e))
    ShowMessage(QStringLiteral("Неизвестная ошибка"));
  else
    ShowMessage(QString::fromUtf8(e.what()));
  errorWindows_.pop_back();  // boxes close innermost first
}

bool Application::ShowingError(const QWidget* window) const {
  return std::find(errorWindows_.begin(), errorWindows_.end(), window) != errorWindows_.end();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  // A backstop: handlers already run inside Guard, but nothing may cross Qt's loop.
  try {
    return QApplication::notify(receiver, event);
  } catch (const Abandoned&) {
  } catch (const std::exception& e) {
    HandleException(e, receiver);
  } catch (...) {
    HandleException(UnknownError(), receiver);
  }
  return false;
}

void ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, Application::instance()->Title(), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  // The text names files, and a name is never markup: "<h1>" or "<img src=...>" in it
  // must show as written.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace tk

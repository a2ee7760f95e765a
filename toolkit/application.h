// The application object: creates the forms in order, runs the message loop,
// and is the one place where errors that escape an event handler end up.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tk {

class Form;

class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);
  ~Application() override;

  static Application* instance();

  // The executable's file name up to its first dot, the first letter as it is
  // and the rest in lower case ("quillora").
  QString Title() const;

  // Creates a form, stores it in its global instance and runs its creation
  // handler. The first form created is the main form.
  template <class T>
  void CreateForm(T*& instance) {
    instance = new T();
    adopt(instance, [&instance] { instance = nullptr; });
    runCreate(instance);
  }
  Form* MainForm() const { return forms_.empty() ? nullptr : forms_.front().form; }

  // Destroys the forms in reverse order of creation and clears their instances.
  void DestroyForms();

  int Run();
  // Ends the message loop; what "closing the main form" does.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Runs an event handler; an error that escapes it is shown in a message box
  // and the loop goes on (a load abandoned for new input ends it without one). Every
  // handler of the toolkit's components runs here. The source is the component whose
  // handler it is, where the box's window matters.
  void Guard(const std::function<void()>& handler, const QObject* source = nullptr);
  void HandleException(const std::exception& e, const QObject* source = nullptr);
  // Whether the box of an error that escaped a handler of this window (its own, its
  // controls' or its timers') is on screen, its nested loop running.
  bool ShowingError(const QWidget* window) const;

  bool notify(QObject* receiver, QEvent* event) override;

  // The form that was active last; a message box over it does not change it.
  Form* ActiveForm() const { return activeForm_; }
  void setActiveForm(Form* form) { activeForm_ = form; }

 private:
  struct Owned {
    Form* form;
    std::function<void()> clear;
  };
  void adopt(Form* form, std::function<void()> clear);
  void runCreate(Form* form);

  std::vector<Owned> forms_;
  bool terminated_ = false;
  std::vector<const QWidget*> errorWindows_;  // one for each error box open, by its source
  Form* activeForm_ = nullptr;
};

// Runs a handler through the application's error handler.
inline void Guard(const std::function<void()>& handler, const QObject* source = nullptr) {
  Application::instance()->Guard(handler, source);
}

// A modal message box with the application's title, the text and an OK button.
void ShowMessage(const QString& text);

}  // namespace tk

// For tests of the toolkit and the windows: message boxes answered as a user
// would, and a main() that runs a test class (guarded.h) inside the toolkit's application.
#pragma once

#include "application.h"
#include "guarded.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <QLineEdit>

namespace fixtures {

// Presses OK on every modal message box that comes up while it lives, and
// keeps their texts, so a test sees each box a user would have to answer.
class BoxAnswerer : public QObject {
 public:
  // onBox runs while a box is still open, before it is answered. A box already open, whose
  // answer is another's, is left alone: leave.
  explicit BoxAnswerer(std::function<void()> onBox = {}, const QWidget* leave = nullptr) {
    connect(&poll_, &QTimer::timeout, this, [this, onBox, leave] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box && box != leave) {
        texts << box->text();
        titles << box->windowTitle();
        if (onBox) onBox();
        box->button(QMessageBox::Ok)->click();
      }
    });
    poll_.start(5);
  }
  QStringList texts;
  QStringList titles;

 private:
  QTimer poll_;
};

}  // namespace fixtures

#define QUILLORA_TEST_MAIN(TestClass)          \
  int main(int argc, char** argv) {            \
    tk::Application app(argc, argv);           \
    fixtures::Guarded<TestClass> test;         \
    return QTest::qExec(&test, argc, argv);    \
  }

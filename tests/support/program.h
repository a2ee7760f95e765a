// For tests of the windows: the program's five windows started as the entry starts them.
#pragma once

#include "boxes.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"
#include "unit5.h"

#include <QTemporaryDir>
#include <QTest>

namespace fixtures {

// A temporary folder that drive D: stands for, from its creation on.
class DriveD {
 public:
  DriveD() { qputenv("QUILLORA_DRIVES", ("D=" + dir_.path()).toUtf8()); }
  QString path() const { return dir_.path(); }
  QString at(const QString& rel) const { return dir_.filePath(rel); }

 private:
  QTemporaryDir dir_;
};

// Creates the windows in the program's order, none of them shown.
inline void createForms() {
  tk::Application* app = tk::Application::instance();
  app->CreateForm(Form1);
  app->CreateForm(Form2);
  app->CreateForm(Form3);
  app->CreateForm(Form4);
  app->CreateForm(Form5);
}

// Creates the windows in the program's order and shows the main one.
inline void startProgram() {
  createForms();
  Form1->Show();
  QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

inline void stopProgram() { tk::Application::instance()->DestroyForms(); }

inline QStringList items(const tk::ListBox* box) {
  QStringList out;
  for (int i = 0; i < box->Count(); ++i) out << QString::fromStdString(box->Item(i));
  return out;
}

inline QString pathBox() { return QString::fromStdString(Form1->ComboBox1->Text()); }

inline QPoint itemCenter(tk::ListBox* box, const QString& name) {
  QCoreApplication::processEvents();  // the view learns of new items from the loop
  const int row = int(items(box).indexOf(name));
  return box->visualRect(box->model()->index(row, 0)).center();
}

inline void clickItem(tk::ListBox* box, const QString& name) {
  QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, itemCenter(box, name));
}

inline void doubleClickItem(tk::ListBox* box, const QString& name) {
  QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, itemCenter(box, name));
}

// Types a text into the path box, replacing what it held, and presses Enter.
inline void enterPath(const QString& text) {
  QLineEdit* edit = Form1->ComboBox1->lineEdit();
  edit->setFocus();
  edit->selectAll();
  for (const QChar c : text) {
    // QTest types Latin-1 only; other letters arrive as a keyboard layout would send them.
    QTest::sendKeyEvent(QTest::Click, edit, c.unicode() < 256 ? QTest::asciiToKey(char(c.unicode())) : Qt::Key_unknown,
                        QString(c), Qt::NoModifier);
  }
  QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace fixtures

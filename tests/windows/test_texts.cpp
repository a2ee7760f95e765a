// The fixed texts of the five windows as built from their layouts: window
// captions, labels, buttons, group boxes, and the main menu with its order.
#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QMenuBar>

#include "program.h"

namespace {

// Matches on objectName and reads the five globals afresh on each call, so they must all point at
// live forms by then. An unknown name gives nullptr, which fixedTexts reports as a failure instead
// of dereferencing it.
tk::Form* form(const QString& name) {
  for (tk::Form* f :
       {static_cast<tk::Form*>(Form1), static_cast<tk::Form*>(Form2), static_cast<tk::Form*>(Form3),
        static_cast<tk::Form*>(Form4), static_cast<tk::Form*>(Form5)})
    if (f->objectName() == name) return f;
  return nullptr;
}

// Keeps the order of the list, so two swapped menu entries change the string and fail the
// comparison. An empty list gives an empty string.
QString captions(const QList<QAction*>& actions) {
  QStringList out;
  for (const QAction* a : actions)  // a menu's own action has no name; the menu has
    out << (a->menu() ? a->menu()->objectName() : a->objectName()) + " " + a->text();
  return out.join(QStringLiteral(" | "));
}

// What the user reads on a control. A menu bar or a menu reads as its items in
// order, each with its name: "N2 &Выход | ...".
QString shownText(QObject* control) {
  if (auto* f = qobject_cast<tk::Form*>(control)) return f->windowTitle();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
  if (auto* bar = qobject_cast<QMenuBar*>(control)) return captions(bar->actions());
  if (auto* menu = qobject_cast<QMenu*>(control)) return captions(menu->actions());
  if (auto* action = qobject_cast<QAction*>(control)) return action->text();
  // A control of another kind yields its class name, not an empty string: the row for Label6
  // expects "" and would otherwise pass on the wrong kind of control.
  return QStringLiteral("(no text: %1)").arg(control->metaObject()->className());
}

}  // namespace

// Qt Test calls initTestCase once, then fixedTexts once for each row of fixedTexts_data, then
// cleanupTestCase. All rows share one running program, which works because they only read from it.
// The drive is a member, so it outlasts the program.
class TestTexts : public QObject {
  Q_OBJECT

  fixtures::DriveD drive_;

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(QDir(drive_.path()).mkdir(QStringLiteral("Photos")));  // an empty root cannot be listed
    // Has to come after the folder is made; a failed QVERIFY above returns before this line.
    fixtures::startProgram();
  }
  void cleanupTestCase() { fixtures::stopProgram(); }

  void fixedTexts_data() {
    // Column names and types must match the QFETCH lines in fixedTexts, which look them up by
    // name.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");  // empty: the window's caption
    QTest::addColumn<QString>("text");
    struct Row {
      const char *name, *window, *control;
      QString text;
    };
    // Texts are compared whole, padding included: the folders strip is 5 letters plus 41 spaces,
    // 46 characters.
    const Row rows[] = {
        {"main caption", "Form1", "", "Quillora"},
        {"folders strip", "Form1", "Label1", "Папки" + QString(41, QLatin1Char(' '))},
        {"files heading", "Form1", "Label2", "Файлы:"},
        {"preview heading", "Form1", "Label4", "Просмотр"},
        {"size heading", "Form1", "Label5", "Размер:"},
        {"size empty at start", "Form1", "Label6", ""},
        {"path heading", "Form1", "Label3", "Путь:"},
        {"menu bar", "Form1", "MainMenu1", "N1 &Файл | N3 &Настройки | N5 &Помощь"},
        {"file menu", "Form1", "N1", "N2 &Выход"},
        {"settings menu, the delay first", "Form1", "N3", "N7 &Слайд шоу | N4 &Интерфейс"},
        {"help menu", "Form1", "N5", "N6 &О программе"},
        {"viewer caption before a picture", "Form2", "", "Form2"},
        {"previous", "Form2", "SpeedButton1", "<--"},
        {"next", "Form2", "SpeedButton2", "-->"},
        {"slide show", "Form2", "SpeedButton3", "Слайд шоу"},
        {"transparency caption", "Form3", "", "Form3"},
        {"transparency label", "Form3", "Label1", "Прозрачность"},
        {"About caption", "Form4", "", "О программе Quillora"},
        {"product name", "Form4", "Label5", "Quillora"},
        {"version", "Form4", "Label3", "Версия 0.1"},
        {"delay caption", "Form5", "", "Слайд шоу"},
        {"delay group", "Form5", "GroupBox1", "Задержка"},
    };
    for (const Row& r : rows)
      QTest::newRow(r.name) << QString::fromUtf8(r.window) << QString::fromUtf8(r.control)
                            << r.text;
  }
  void fixedTexts() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, text);
    tk::Form* f = form(window);
    // Returns from the test on null, so the search below never runs on a missing form.
    QVERIFY2(f, qPrintable(window));
    // The search goes through all descendants, so nested controls and menus are found too. Names
    // need to be unique only within one form: Label1 occurs in both Form1 and Form3.
    QObject* o = control.isEmpty() ? f : f->findChild<QObject*>(control);
    QVERIFY2(o, qPrintable(window + "." + control));
    QCOMPARE(shownText(o), text);
  }
};

QUILLORA_TEST_MAIN(TestTexts)
#include "test_texts.moc"

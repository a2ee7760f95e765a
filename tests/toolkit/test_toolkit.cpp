// The toolkit's own promises: handlers run inside the error handler, list
// boxes report only the user's changes, entries are bytes kept exactly.
#include "combobox.h"
#include "form.h"
#include "listbox.h"
#include "boxes.h"
#include "maskedit.h"
#include "speedbutton.h"

#include <QKeySequence>
#include <QWindow>

#include <functional>
#include <new>

Q_DECLARE_METATYPE(std::function<void()>)

class TestToolkit : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void errorInHandlerIsShownAndLoopGoesOn_data() {
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the error's own text")
        << std::function<void()>([] { throw std::runtime_error("broken picture"); })
        << "broken picture";
    // The library's own words would be English, and say little.
    QTest::newRow("out of memory")
        << std::function<void()>([] { throw std::bad_alloc(); }) << "Недостаточно памяти";
    QTest::newRow("not an exception")
        << std::function<void()>([] { throw 42; }) << "Неизвестная ошибка";
  }
  void errorInHandlerIsShownAndLoopGoesOn() {
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, shown);
    tk::SpeedButton button;
    int runs = 0;
    button.OnClick = [&] {
      ++runs;
      fail();
    };
    button.show();
    fixtures::BoxAnswerer boxes;
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 2);
    QCOMPARE(boxes.texts, QStringList({shown, shown}));
    QCOMPARE(boxes.titles.front(), QStringLiteral("test_toolkit"));
  }

  // A form is activated when it becomes the active form, not when a message box
  // over it closes.
  void activateOnlyWhenTheActiveFormChanges() {
    tk::Form first, second;
    int activations = 0;
    second.OnActivate = [&] { ++activations; };
    second.OnKeyPress = [](char) { throw std::runtime_error("broken"); };
    first.Show();
    QVERIFY(QTest::qWaitForWindowActive(&first));
    second.Show();
    QTRY_COMPARE(activations, 1);
    {
      fixtures::BoxAnswerer boxes;
      QTest::keyClick(&second, Qt::Key_A);
      QCOMPARE(boxes.texts, QStringList({"broken"}));
    }
    second.activateWindow();  // as the window manager does when the box goes
    QTRY_COMPARE(QApplication::activeWindow(), &second);
    QCOMPARE(activations, 1);

    first.Show();
    QTRY_COMPARE(QApplication::activeWindow(), &first);
    second.Show();
    QTRY_COMPARE(activations, 2);
    second.Close();
    second.Show();  // shown again without another form in between
    QTRY_COMPARE(activations, 3);
  }

  void listBoxClickOnlyForUserChanges() {
    tk::ListBox box;
    box.resize(150, 100);
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    for (const char* name : {"one", "two", "three"}) box.Add(name);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    box.SetItemIndex(1);
    box.Clear();
    for (const char* name : {"one", "two", "three"}) box.Add(name);
    box.SetItemIndex(2);
    QCOMPARE(clicks, 0);
    QCOMPARE(box.ItemIndex(), 2);

    QCoreApplication::processEvents();
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualRect(box.model()->index(0, 0)).center());
    QCOMPARE(clicks, 1);
    QCOMPARE(box.ItemIndex(), 0);
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(clicks, 2);
    QCOMPARE(box.ItemIndex(), 1);
  }

  void listIndexError_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("none selected") << -1;
    QTest::newRow("past the end") << 2;
  }
  void listIndexError() {
    QFETCH(int, index);
    tk::ListBox box;
    box.Add("a");
    box.Add("b");
    try {
      box.Item(index);
      QFAIL("no error");
    } catch (const tk::ListIndexError& e) {
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("List index out of bounds (%1)").arg(index));
    }
  }

  void comboEnterWhereverTheFocusIs_data() {
    QTest::addColumn<bool>("toEditField");
    QTest::newRow("edit field") << true;
    QTest::newRow("combo box") << false;
  }
  void comboEnterWhereverTheFocusIs() {
    QFETCH(bool, toEditField);
    tk::ComboBox combo;
    QString keys;
    combo.OnKeyPress = [&](char key) { keys += QLatin1Char(key); };
    combo.show();
    QWidget* target = toEditField ? static_cast<QWidget*>(combo.lineEdit()) : &combo;
    QTest::keyClick(target, Qt::Key_A);
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(keys, QStringLiteral("a\r"));
  }

  // The caret after a write as a native edit control leaves it: at the start
  // for a new text, where it was for the text already shown.
  void maskEditCaretAfterWrites_data() {
    QTest::addColumn<QString>("start");     // written by the program first
    QTest::addColumn<QStringList>("keys");  // then typed
    QTest::addColumn<QString>("write");     // then written by the program, unless null
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("changes");  // after the start was written
    const QString none;
    QTest::newRow("a new text puts the caret at the start") << "" << QStringList{} << "12"
                                                            << "12" << 0 << 1;
    QTest::newRow("the text shown changes nothing") << "12" << QStringList{"End"} << "12"
                                                    << "12" << 2 << 0;
    QTest::newRow("the value without its blank changes nothing") << "5" << QStringList{"End"} << "5"
                                                                 << "5 " << 2 << 0;
    QTest::newRow("a new text after typing") << "5" << QStringList{"End"} << "7"
                                             << "7 " << 0 << 1;
    QTest::newRow("a digit after a write overwrites the first position")
        << "12" << QStringList{"3"} << none << "32" << 1 << 1;
    QTest::newRow("digits fill the positions one after the other")
        << "" << QStringList{"4", "5"} << none << "45" << 2 << 2;
    QTest::newRow("a third digit finds no position")
        << "12" << QStringList{"3", "4", "5"} << none << "34" << 2 << 2;
    QTest::newRow("backspace blanks the position before the caret")
        << "12" << QStringList{"End", "Backspace"} << none << "1 " << 1 << 1;
    QTest::newRow("backspace at the start does nothing")
        << "12" << QStringList{"Backspace"} << none << "12" << 0 << 0;
  }
  void maskEditCaretAfterWrites() {
    QFETCH(QString, start);
    QFETCH(QStringList, keys);
    QFETCH(QString, write);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, changes);
    tk::MaskEdit edit;
    edit.setProperty("editMask", QStringLiteral("99;0; "));
    edit.show();
    edit.SetText(start.toStdString());
    int changed = 0;
    edit.OnChange = [&changed] { ++changed; };
    for (const QString& name : keys) {
      const QKeyCombination key = QKeySequence(name)[0];
      QTest::keyClick(&edit, key.key(), key.keyboardModifiers());
    }
    if (!write.isNull()) edit.SetText(write.toStdString());
    QCOMPARE(QString::fromStdString(edit.Text()), text);
    QCOMPARE(edit.cursorPosition(), caret);
    QCOMPARE(changed, changes);
  }

  void bytesKeptExactly() {
    const std::string name = "caf\xe9-\xff.jpg";  // not valid UTF-8
    tk::ListBox box;
    box.Add(name);
    QCOMPARE(box.Item(0), name);

    tk::ComboBox combo;
    combo.SetText("D:\\" + name);
    QCOMPARE(combo.Text(), "D:\\" + name);
    combo.Add(combo.Text());
    QCOMPARE(combo.Item(0), "D:\\" + name);
    QCOMPARE(combo.Text(), "D:\\" + name);  // adding to the history leaves the text alone
    combo.show();
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("x"));
    QVERIFY(combo.Text() != "D:\\" + name);  // an edit by the user is read as typed
  }

  // A caption is shown as it stands: Qt would take "[*]" for the place of a modified mark
  // and drop it.
  void captionShownAsItStands_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("a placeholder") << "D:\\a[*]b.jpg";
    QTest::newRow("two placeholders") << "D:\\a[*][*]b.jpg";
  }
  void captionShownAsItStands() {
    QFETCH(QString, caption);
    tk::Form form;
    form.SetCaption(caption.toStdString());
    form.show();
    QCOMPARE(QString::fromStdString(form.Caption()), caption);
    QVERIFY(form.windowHandle());
    QCOMPARE(form.windowHandle()->title(), caption);
  }
};

QUILLORA_TEST_MAIN(TestToolkit)
#include "test_toolkit.moc"

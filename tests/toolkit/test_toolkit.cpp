// The toolkit's own promises: handlers run inside the error handler, list
// boxes report only the user's changes, entries are bytes kept exactly.
#include "combobox.h"
#include "form.h"
#include "listbox.h"
#include "boxes.h"
#include "speedbutton.h"

class TestToolkit : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void errorInHandlerIsShownAndLoopGoesOn() {
    tk::SpeedButton button;
    int runs = 0;
    button.OnClick = [&] {
      ++runs;
      throw std::runtime_error("broken picture");
    };
    button.show();
    fixtures::BoxAnswerer boxes;
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(runs, 2);
    QCOMPARE(boxes.texts, QStringList({"broken picture", "broken picture"}));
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
};

QUILLORA_TEST_MAIN(TestToolkit)
#include "test_toolkit.moc"

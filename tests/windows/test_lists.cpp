// The folder and file lists keep their selection as a Windows list box does:
// the user's gestures through the main window, the handlers they run, and the
// selection those handlers find.
#include "fixtures.h"
#include "program.h"

#include <QDir>

using fixtures::itemCenter;
using fixtures::pathBox;

class TestLists : public QObject {
  Q_OBJECT

  std::unique_ptr<fixtures::DriveD> drive_;

 private Q_SLOTS:
  void init() {
    drive_ = std::make_unique<fixtures::DriveD>();
    for (int i = 0; i < 5; ++i) {
      QVERIFY(QDir().mkpath(drive_->at(QStringLiteral("d%1").arg(i))));
      fixtures::writeJpeg(drive_->at(QStringLiteral("p%1.jpg").arg(i)),
                          {.seed = std::uint32_t(i + 1)});
    }
    fixtures::startProgram();
  }
  void cleanup() { fixtures::stopProgram(); }

  void gestures_data() {
    QTest::addColumn<int>("list");        // 1: the folders, 2: the files
    QTest::addColumn<bool>("preselect");  // entry 2 clicked first; else a freshly filled list
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("selected");  // afterwards, or as each double-click found it
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("dblClicks");
    const auto row = [](int list, const char* name, bool preselect, QStringList steps, int selected,
                        int clicks, int dblClicks) {
      QTest::addRow("ListBox%d: %s", list, name)
          << list << preselect << steps << selected << clicks << dblClicks;
    };
    for (int list : {1, 2}) {
      row(list, "click below the entries", true, {"click below"}, 2, 0, 0);
      row(list, "click on the selected entry", true, {"click 2"}, 2, 1, 0);
      row(list, "click on another entry", true, {"click 4"}, 4, 1, 0);
      row(list, "ctrl+click on the selected entry", true, {"ctrl+click 2"}, 2, 1, 0);
      row(list, "ctrl+click below the entries", true, {"ctrl+click below"}, 2, 0, 0);
      row(list, "ctrl+space", true, {"ctrl+space"}, 2, 0, 0);
      row(list, "space", true, {"space"}, 2, 0, 0);
      row(list, "double-click below the entries", true, {"double-click below"}, 2, 0, 1);
      row(list, "double-click on the selected entry", true, {"double-click 2"}, 2, 1, 1);
      // With nothing selected the first key selects the entry with the focus: the first.
      row(list, "End selects the first", false, {"End"}, 0, 1, 0);
      row(list, "End then moves to the last", false, {"End", "End"}, 4, 2, 0);
      row(list, "Home selects the first", false, {"Home", "Home"}, 0, 1, 0);
      row(list, "Down selects the first, then moves", false, {"Down", "Down"}, 1, 2, 0);
    }
  }
  void gestures() {
    QFETCH(int, list);
    QFETCH(bool, preselect);
    QFETCH(QStringList, steps);
    QFETCH(int, selected);
    QFETCH(int, clicks);
    QFETCH(int, dblClicks);
    tk::ListBox* box = list == 1 ? Form1->ListBox1 : Form1->ListBox2;
    const QString entry2 = list == 1 ? QStringLiteral("d2") : QStringLiteral("p2.jpg");
    QCOMPARE(fixtures::items(box).size(), 5);
    if (preselect) fixtures::clickItem(box, entry2);  // as the user chooses, so the preview shows
    box->setFocus();

    // The window's own handlers run as ever; the test counts them and what they find.
    int clicked = 0;
    QList<int> found;
    box->OnClick = [&clicked, click = box->OnClick] {
      ++clicked;
      if (click) click();
    };
    box->OnDblClick = [&found, box, dblClick = box->OnDblClick] {
      found << box->ItemIndex();
      dblClick();
    };
    fixtures::BoxAnswerer boxes;
    const QPoint entry = itemCenter(box, entry2);
    const QPoint below(entry.x(), box->visualRect(box->model()->index(4, 0)).bottom() + 20);
    QVERIFY(box->viewport()->rect().contains(below));
    QWidget* area = box->viewport();
    // As the window system delivers a double-click: a click, then the second press as a
    // double-click.
    const auto doubleClick = [area](QPoint at) {
      QTest::mouseClick(area, Qt::LeftButton, {}, at);
      QTest::mouseDClick(area, Qt::LeftButton, {}, at);
      QTest::mouseRelease(area, Qt::LeftButton, {}, at);
    };
    for (const QString& step : steps) {
      if (step == u"click below")
        QTest::mouseClick(area, Qt::LeftButton, {}, below);
      else if (step == u"click 2")
        QTest::mouseClick(area, Qt::LeftButton, {}, entry);
      else if (step == u"click 4")
        QTest::mouseClick(area, Qt::LeftButton, {}, itemCenter(box, fixtures::items(box)[4]));
      else if (step == u"ctrl+click 2")
        QTest::mouseClick(area, Qt::LeftButton, Qt::ControlModifier, entry);
      else if (step == u"ctrl+click below")
        QTest::mouseClick(area, Qt::LeftButton, Qt::ControlModifier, below);
      else if (step == u"ctrl+space")
        QTest::keyClick(box, Qt::Key_Space, Qt::ControlModifier);
      else if (step == u"space")
        QTest::keyClick(box, Qt::Key_Space);
      else if (step == u"double-click below")
        doubleClick(below);
      else if (step == u"double-click 2")
        doubleClick(entry);
      else
        QTest::keyClick(box, QKeySequence(step)[0].key());
    }
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(clicked, clicks);
    QCOMPARE(found, QList<int>(dblClicks, selected));
    if (dblClicks == 0) {
      QCOMPARE(box->ItemIndex(), selected);
    } else if (list == 1) {
      QCOMPARE(pathBox(), QStringLiteral("D:\\d2\\"));  // into the folder, not up
    } else {
      QTRY_VERIFY(Form2->isVisible());
      QTRY_COMPARE(Form2->windowTitle(), QStringLiteral("D:\\p2.jpg"));
    }
  }
};

QUILLORA_TEST_MAIN(TestLists)
#include "test_lists.moc"

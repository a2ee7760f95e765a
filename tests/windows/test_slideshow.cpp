// The slide show over folders with files that fail to load: one that makes no
// progress turns itself off after one box; one that does goes on past them. While a
// box of the viewer's own is open the show waits; a box of the main window's does
// not hold it up.

#include <optional>

#include "fixtures.h"
#include "program.h"

using fixtures::clickItem;

class TestSlideShow : public QObject {
  Q_OBJECT

  std::optional<fixtures::DriveD> drive_;

 private Q_SLOTS:
  void init() { drive_.emplace(); }
  void cleanup() { fixtures::stopProgram(); }

  void failingFiles_data() {
    QTest::addColumn<QStringList>("files");       // in listing order; "!" marks one that fails
    QTest::addColumn<QString>("open");            // the viewer is opened on it
    QTest::addColumn<QStringList>("breakLater");  // made to fail once the viewer is open
    QTest::addColumn<QStringList>("captions");    // after each tick
    QTest::addColumn<int>("boxes");               // shown by the ticks
    QTest::addColumn<bool>("on");                 // the show at the end

    const QStringList none;
    const QString form2 = QStringLiteral("Form2");
    // The viewer opened on a failing file keeps the count 0: every tick addresses entry 0.
    QTest::newRow("only failing files") << QStringList{"!x.jpg", "!y.jpg"} << "y.jpg" << none
                                        << QStringList(4, form2) << 1 << false;
    QTest::newRow("one file, failing")
        << QStringList{"!x.jpg"} << "x.jpg" << none << QStringList(3, form2) << 1 << false;
    QTest::newRow("the only file fails after it was shown")
        << QStringList{"a.jpg"} << "a.jpg" << QStringList{"a.jpg"} << QStringList(3, "D:\\a.jpg")
        << 1 << false;
    QTest::newRow("one failing file among good ones: the show goes on from it")
        << QStringList{"a.jpg", "!b.jpg", "c.jpg"} << "a.jpg" << none
        << QStringList{"D:\\a.jpg", "D:\\c.jpg", "D:\\a.jpg", "D:\\a.jpg", "D:\\c.jpg"} << 2
        << true;
    // Each failure follows a picture shown, so each is reported.
    QTest::newRow("good and failing by turns")
        << QStringList{"a.jpg", "!b.jpg"} << "a.jpg" << none
        << QStringList{"D:\\a.jpg", "D:\\a.jpg", "D:\\a.jpg", "D:\\a.jpg"} << 2 << true;
  }
  void failingFiles() {
    QFETCH(QStringList, files);
    QFETCH(QString, open);
    QFETCH(QStringList, breakLater);
    QFETCH(QStringList, captions);
    QFETCH(int, boxes);
    QFETCH(bool, on);
    for (const QString& entry : files) {
      if (entry.startsWith('!'))
        fixtures::writeFile(drive_->at(entry.mid(1)), "not a picture");
      else
        fixtures::writeJpeg(drive_->at(entry), {});
    }
    fixtures::startProgram();
    Form2->Timer1->SetInterval(3600 * 1000);  // the test ticks by itself
    fixtures::BoxAnswerer answerer;
    clickItem(Form1->ListBox2, open);
    QTest::keyClick(Form1->ListBox2, Qt::Key_Return);
    QVERIFY(Form2->isVisible());
    if (files.contains("!" + open))  // the preview's box, then the activation's
      QTRY_COMPARE(answerer.texts.size(), 2);
    else
      QTRY_COMPARE(QString::fromStdString(Form2->Caption()), "D:\\" + open);
    for (const QString& name : breakLater) fixtures::writeFile(drive_->at(name), "not a picture");
    QTest::mouseClick(Form2->SpeedButton3, Qt::LeftButton);
    QVERIFY(SlideShowOn);

    const qsizetype before = answerer.texts.size();
    QStringList shown;
    for (int i = 0; i < captions.size(); ++i) {
      Form2->Timer1->Tick();
      shown << QString::fromStdString(Form2->Caption());
    }
    QCOMPARE(shown, captions);
    QCOMPARE(answerer.texts.size() - before, boxes);
    QCOMPARE(SlideShowOn, on);
  }

  // Ticks arrive in the nested loop of an error box: each row raises one and ticks twice in it.
  void ticksDuringABox_data() {
    QTest::addColumn<QString>("box");              // what raises it
    QTest::addColumn<QStringList>("captions");     // after each tick in the box
    const QStringList waits{"D:\\a.jpg", "D:\\a.jpg"};
    QTest::newRow("the main window's preview: the show goes on")
        << "preview" << QStringList{"D:\\b.jpg", "D:\\c.jpg"};
    QTest::newRow("the show's own tick: it waits") << "tick" << waits;
    QTest::newRow("a step by a key: it waits") << "step" << waits;
    QTest::newRow("the viewer's activation: it waits") << "activation" << waits;
  }
  void ticksDuringABox() {
    QFETCH(QString, box);
    QFETCH(QStringList, captions);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
      fixtures::writeJpeg(drive_->at(QString::fromLatin1(name)), {});
    fixtures::writeFile(drive_->at("x.jpg"), "not a picture");
    fixtures::startProgram();
    Form2->Timer1->SetInterval(3600 * 1000);  // the test ticks by itself
    bool armed = false;
    QStringList shown;
    qsizetype tickBoxes = 0;
    fixtures::BoxAnswerer answerer([&] {
      if (!armed) return;
      armed = false;
      // The outer one is busy here, answering its box; this one answers the ticks' boxes
      // only: closing the outer box would be input to the tick's load.
      fixtures::BoxAnswerer inner({}, QApplication::activeModalWidget());
      for (int i = 0; i < 2; ++i) {
        Form2->Timer1->Tick();
        shown << QString::fromStdString(Form2->Caption());
      }
      tickBoxes = inner.texts.size();
    });
    clickItem(Form1->ListBox2, "a.jpg");
    QTest::keyClick(Form1->ListBox2, Qt::Key_Return);
    QTRY_COMPARE(QString::fromStdString(Form2->Caption()), "D:\\a.jpg");
    QTest::mouseClick(Form2->SpeedButton3, Qt::LeftButton);
    QVERIFY(SlideShowOn);

    if (box == "preview") {
      armed = true;
      clickItem(Form1->ListBox2, "x.jpg");
    } else if (box == "tick") {
      fixtures::writeFile(drive_->at("b.jpg"), "not a picture");
      armed = true;
      Form2->Timer1->Tick();
    } else if (box == "step") {
      fixtures::writeFile(drive_->at("b.jpg"), "not a picture");
      armed = true;
      QTest::keyClick(Form2, Qt::Key_Space);
    } else {
      clickItem(Form1->ListBox2, "x.jpg");  // the preview's box comes first
      QTRY_COMPARE(answerer.texts.size(), 1);
      Form1->Show();
      QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
      armed = true;
      Form2->Show();
    }
    QTRY_VERIFY(!armed);
    QTRY_COMPARE(shown.size(), 2);
    QCOMPARE(shown, captions);
    QVERIFY(SlideShowOn);
    QCOMPARE(tickBoxes, 0);
  }
};

QUILLORA_TEST_MAIN(TestSlideShow)
#include "test_slideshow.moc"

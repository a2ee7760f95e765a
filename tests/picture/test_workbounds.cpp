// The bounds of a decode's work, counted as the decoder counts: scans, blocks visited
// against what the file's bytes account for, and restart intervals cut short.
#include <QtTest>

#include "guarded.h"
#include "workbounds.h"

using picture::WorkBounds;

class TestWorkBounds : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void endsTheDataPastEightCutIntervals() {
    WorkBounds work;
    for (int cut = 1; cut <= 8; ++cut)
      QVERIFY2(!work.cutEndsData(), qPrintable(QString::number(cut)));
    QVERIFY(work.cutEndsData());
  }

  void allowsAHundredScans_data() {
    QTest::addColumn<int>("scan");
    QTest::addColumn<bool>("tooMany");
    QTest::newRow("the first") << 1 << false;
    QTest::newRow("the hundredth") << 100 << false;
    QTest::newRow("the hundred and first") << 101 << true;
  }
  void allowsAHundredScans() {
    QFETCH(int, scan);
    QFETCH(bool, tooMany);
    QCOMPARE(WorkBounds::tooManyScans(scan), tooMany);
  }

  // Twelve visits of each block, and sixteen for each byte of the file.
  void endsTheWorkPastWhatThePictureAndItsBytesAccountFor_data() {
    QTest::addColumn<qint64>("visits");
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<bool>("ended");
    const qint64 blocks = 1000;
    QTest::newRow("twelve visits a block") << 12 * blocks << qint64(0) << false;
    QTest::newRow("one visit more") << 12 * blocks + 1 << qint64(0) << true;
    QTest::newRow("sixteen more for each byte") << 12 * blocks + 16 * 100 << qint64(100) << false;
    QTest::newRow("one more than the bytes give")
        << 12 * blocks + 16 * 100 + 1 << qint64(100) << true;
  }
  void endsTheWorkPastWhatThePictureAndItsBytesAccountFor() {
    QFETCH(qint64, visits);
    QFETCH(qint64, fileBytes);
    QFETCH(bool, ended);
    WorkBounds work;
    // As a decode counts: the first scan, then each later scan and each output pass.
    work.visit(visits / 2);
    work.visit(visits - visits / 2);
    QCOMPARE(work.workEnded(1000, fileBytes), ended);
  }
};

QUILLORA_APPLESS_TEST_MAIN(TestWorkBounds)
#include "test_workbounds.moc"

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

  // A real photo's bytes could hold its blocks; a small file claiming a large picture's
  // cannot: sixteen blocks a byte at the most.
  void tellsARealPhotoByItsBytes_data() {
    QTest::addColumn<qint64>("blocks");
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<bool>("accounted");
    // 8000 x 6000, 4:4:4: 2.25 million blocks.
    QTest::newRow("a photo of 1.1 MB") << qint64(2'250'000) << qint64(1'100'000) << true;
    QTest::newRow("sixteen blocks a byte") << qint64(1600) << qint64(100) << true;
    QTest::newRow("one block more") << qint64(1601) << qint64(100) << false;
    // 16000 x 16000, 4:2:0, from a 64 x 48 progressive of 3 KB.
    QTest::newRow("a small file claiming 16000 x 16000")
        << qint64(6'000'000) << qint64(3'000) << false;
  }
  void tellsARealPhotoByItsBytes() {
    QFETCH(qint64, blocks);
    QFETCH(qint64, fileBytes);
    QFETCH(bool, accounted);
    QCOMPARE(WorkBounds::bytesAccountFor(blocks, fileBytes), accounted);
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

// The viewer's stepping rule on its own: wrap-around at each end, the ends, what an
// index left outside the list does, what is decoded ahead, and when a failing slide
// show stops.
#include <QTest>

#include "stepping.h"

using viewer::Move;

class TestStepping : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void target_data() {
    QTest::addColumn<int>("move");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("result");
    const int back = int(Move::Back), forward = int(Move::Forward);
    QTest::newRow("forward, within") << forward << 0 << 3 << 1;
    QTest::newRow("forward to the last") << forward << 1 << 3 << 2;
    QTest::newRow("forward from the last: the first") << forward << 2 << 3 << 0;
    QTest::newRow("back, within") << back << 2 << 3 << 1;
    QTest::newRow("back to the first") << back << 1 << 3 << 0;
    QTest::newRow("back from the first: the last") << back << 0 << 3 << 2;
    QTest::newRow("one entry, forward: itself") << forward << 0 << 1 << 0;
    QTest::newRow("one entry, back: itself") << back << 0 << 1 << 0;
    // Opened on an empty list: the moves address entries that are not there, and the
    // list's index error says so.
    QTest::newRow("no entries, forward: entry 0") << forward << 0 << 0 << 0;
    QTest::newRow("no entries, back: entry -1") << back << 0 << 0 << -1;
    QTest::newRow("no entries, to the last: entry -1") << int(Move::Last) << 0 << 0 << -1;
    // The list shrank under the viewer: only the end a step crosses wraps.
    QTest::newRow("beyond the list, forward: the first") << forward << 5 << 3 << 0;
    QTest::newRow("beyond the list, back: by one") << back << 5 << 3 << 4;
    QTest::newRow("to the first, from the middle") << int(Move::First) << 1 << 3 << 0;
    QTest::newRow("to the first, from the first") << int(Move::First) << 0 << 3 << 0;
    QTest::newRow("to the last, from the middle") << int(Move::Last) << 1 << 3 << 2;
    QTest::newRow("to the last, from the last") << int(Move::Last) << 2 << 3 << 2;
  }
  void target() {
    QFETCH(int, move);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(int, result);
    QCOMPARE(viewer::Target(Move(move), index, count), result);
  }

  // The picture decoded ahead is the one the move expected next shows.
  void onward_data() {
    QTest::addColumn<int>("move");
    QTest::addColumn<int>("onward");
    QTest::newRow("back: back again") << int(Move::Back) << int(Move::Back);
    QTest::newRow("forward: forward again") << int(Move::Forward) << int(Move::Forward);
    QTest::newRow("the first: forward from it") << int(Move::First) << int(Move::Forward);
    QTest::newRow("the last: back from it") << int(Move::Last) << int(Move::Back);
  }
  void onward() {
    QFETCH(int, move);
    QFETCH(int, onward);
    QCOMPARE(viewer::Onward(Move(move)), Move(onward));
  }

  void repeatedFailure_data() {
    QTest::addColumn<QStringList>("events");  // "shown", or the index a tick failed on
    QTest::addColumn<QList<bool>>("stops");   // for each failure: the show stops
    QTest::newRow("a first failure is reported") << QStringList{"1"} << QList<bool>{false};
    QTest::newRow("the same entry twice running: stop")
        << QStringList{"1", "1"} << QList<bool>{false, true};
    QTest::newRow("a picture shown in between: reported again")
        << QStringList{"1", "shown", "1"} << QList<bool>{false, false};
    QTest::newRow("another entry: reported") << QStringList{"1", "2"} << QList<bool>{false, false};
    QTest::newRow("back to an earlier failing entry: reported")
        << QStringList{"1", "2", "1"} << QList<bool>{false, false, false};
    QTest::newRow("entry 0 fails twice: stop") << QStringList{"0", "0"} << QList<bool>{false, true};
  }
  void repeatedFailure() {
    QFETCH(QStringList, events);
    QFETCH(QList<bool>, stops);
    viewer::RepeatedFailure failure;
    QList<bool> out;
    for (const QString& event : events) {
      if (event == "shown")
        failure.Shown();
      else
        out << failure.Failed(event.toInt());
    }
    QCOMPARE(out, stops);
  }
};

QTEST_APPLESS_MAIN(TestStepping)
#include "test_stepping.moc"

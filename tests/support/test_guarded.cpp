// The harness's own check: a test function that throws fails, and so does a row that
// throws, while the functions and rows after them still run and pass. CTest reads the
// totals this program prints (its exit status counts the two failures meant here).
#include <QtTest>
#include <stdexcept>

#include "guarded.h"

class TestGuarded : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void throws() { throw std::runtime_error("escaped"); }
  void passesAfterAThrow() { QVERIFY(true); }
  void aRowThrows_data() {
    QTest::addColumn<bool>("throwing");
    QTest::newRow("throws") << true;
    QTest::newRow("passes after it") << false;
  }
  void aRowThrows() {
    QFETCH(bool, throwing);
    if (throwing) throw 1;  // not even a std::exception
  }
  void passesAtTheEnd() { QVERIFY(true); }
};

QUILLORA_GUILESS_TEST_MAIN(TestGuarded)
#include "test_guarded.moc"

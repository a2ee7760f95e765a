// The rules of the ICC profile's pieces, from APP2 payloads alone: the pieces make the
// profile only when they fit together, and a profile past the bound is dropped.
#include <QtTest>

#include "guarded.h"
#include "markers.h"

using picture::IccPieces;

namespace {

// An APP2 payload holding a piece of a profile, as libjpeg writes them.
QByteArray piece(int number, int count, const QByteArray& data) {
  return QByteArray("ICC_PROFILE", 12) + char(number) + char(count) + data;
}

}  // namespace

class TestMarkers : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void assemblesTheIccProfile_data() {
    QTest::addColumn<QList<QByteArray>>("payloads");
    QTest::addColumn<QByteArray>("profile");
    const QByteArray big(int(IccPieces::kMaxProfileBytes) - 4, 'b');
    QTest::newRow("none") << QList<QByteArray>{} << QByteArray();
    QTest::newRow("one piece") << QList{piece(1, 1, "abc")} << QByteArray("abc");
    QTest::newRow("two in order") << QList{piece(1, 2, "ab"), piece(2, 2, "cd")}
                                  << QByteArray("abcd");
    QTest::newRow("two out of order")
        << QList{piece(2, 2, "cd"), piece(1, 2, "ab")} << QByteArray("abcd");
    QTest::newRow("one of two") << QList{piece(1, 2, "ab")} << QByteArray();
    QTest::newRow("the middle one missing")
        << QList{piece(1, 3, "a"), piece(3, 3, "c")} << QByteArray();
    QTest::newRow("a count of none") << QList{piece(1, 0, "a")} << QByteArray();
    QTest::newRow("a number of none") << QList{piece(0, 1, "a")} << QByteArray();
    QTest::newRow("a number past the count") << QList{piece(2, 1, "a")} << QByteArray();
    QTest::newRow("counts that differ")
        << QList{piece(1, 2, "a"), piece(2, 3, "b")} << QByteArray();
    QTest::newRow("a number seen before")
        << QList{piece(1, 1, "junk"), piece(1, 1, "real")} << QByteArray();
    QTest::newRow("a bad piece drops the later good ones")
        << QList{piece(0, 1, "a"), piece(1, 1, "b")} << QByteArray();
    QTest::newRow("another segment is no piece")
        << QList{QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34), piece(1, 1, "a")}
        << QByteArray("a");
    QTest::newRow("a piece of no bytes is no piece")
        << QList{piece(1, 1, {}), piece(1, 1, "a")} << QByteArray("a");
    QTest::newRow("the id cut short is no piece")
        << QList{QByteArray("ICC_PROFILE"), piece(1, 1, "a")} << QByteArray("a");
    QTest::newRow("up to the bound")
        << QList{piece(1, 2, big), piece(2, 2, "1234")} << big + "1234";
    QTest::newRow("a byte past the bound")
        << QList{piece(1, 2, big), piece(2, 2, "12345")} << QByteArray();
  }
  void assemblesTheIccProfile() {
    QFETCH(QList<QByteArray>, payloads);
    QFETCH(QByteArray, profile);
    IccPieces pieces;
    for (const QByteArray& payload : payloads)
      pieces.add(reinterpret_cast<const unsigned char*>(payload.constData()),
                 std::size_t(payload.size()));
    QCOMPARE(pieces.profile(), profile);
  }

  // Once the profile is dropped, its segments are not even read.
  void wantsNoMoreOnceDropped() {
    IccPieces pieces;
    const QByteArray good = piece(1, 2, "ab");
    QVERIFY(pieces.wants(std::size_t(good.size())));
    QVERIFY(!pieces.wants(14));  // the id, the number and the count: no piece
    const QByteArray bad = piece(3, 2, "c");
    pieces.add(reinterpret_cast<const unsigned char*>(bad.constData()), std::size_t(bad.size()));
    QVERIFY(!pieces.wants(std::size_t(good.size())));
  }
};

QUILLORA_APPLESS_TEST_MAIN(TestMarkers)
#include "test_markers.moc"

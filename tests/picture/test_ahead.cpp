// Decoding one picture ahead on a worker thread: a load takes what was decoded only
// for the same file, unchanged, with the same options, and a failure found ahead is
// raised by that load as the load itself would raise it.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>
#include <thread>

#include "ahead.h"
#include "fixtures.h"
#include "picture.h"

using picture::DecodeAhead;
using picture::LoadOptions;

namespace {

LoadOptions viewer() {
  LoadOptions options;
  options.fitInto = QSize(120, 90);
  options.drawnSize = true;
  return options;
}

QString errorOf(const std::function<void()>& load) {
  try {
    load();
  } catch (const picture::PictureError& e) {
    return QString::fromStdString(e.what());
  }
  return {};
}

}  // namespace

class TestAhead : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QString pathOf(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  std::string host(const char* name) const { return QFile::encodeName(pathOf(name)).toStdString(); }
  static std::string shown(const char* name) { return std::string("D:\\") + name; }

  // A file decoded ahead, with nothing left running.
  void decodedAhead(DecodeAhead& ahead, const char* name, const QByteArray& bytes,
                    const LoadOptions& options = viewer()) {
    fixtures::writeFile(pathOf(name), bytes);
    fixtures::waitForTheClockToPass(pathOf(name));
    ahead.request(host(name), shown(name), options);
    ahead.wait();
  }
  QImage loaded(const char* name, const LoadOptions& options = viewer()) const {
    return picture::loadPicture(host(name), shown(name), options).image;
  }

 private Q_SLOTS:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void givesWhatTheLoadWould() {
    DecodeAhead ahead;
    decodedAhead(ahead, "a.jpg", fixtures::makeJpeg({.width = 640, .height = 480}));
    const std::optional<picture::Picture> p = ahead.take(host("a.jpg"), shown("a.jpg"), viewer());
    QVERIFY(p);
    QCOMPARE(p->image, loaded("a.jpg"));
    QCOMPARE(p->size, QSize(640, 480));
    // Taken once: the next load of it decodes for itself.
    QVERIFY(!ahead.take(host("a.jpg"), shown("a.jpg"), viewer()));
  }

  // A load of the picture being decoded waits for that decode instead of doing it again.
  void waitsForTheDecodeUnderWay() {
    fixtures::writeFile(pathOf("big.jpg"), fixtures::makeJpeg({.width = 4000, .height = 3000}));
    fixtures::waitForTheClockToPass(pathOf("big.jpg"));
    LoadOptions large;
    large.fitInto = QSize(2000, 1500);
    large.drawnSize = true;
    DecodeAhead ahead;
    ahead.request(host("big.jpg"), shown("big.jpg"), large);
    const std::optional<picture::Picture> p = ahead.take(host("big.jpg"), shown("big.jpg"), large);
    QVERIFY(p);
    QCOMPARE(p->image, loaded("big.jpg", large));
  }

  // The failure is the one the load itself reports, raised when the picture is taken.
  void raisesAFailureFoundAhead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not a picture") << QByteArray("hello, not a picture\n");
    QTest::newRow("empty") << QByteArray();
  }
  void raisesAFailureFoundAhead() {
    QFETCH(QByteArray, bytes);
    DecodeAhead ahead;
    decodedAhead(ahead, "bad.jpg", bytes);
    const QString expected = errorOf([&] { loaded("bad.jpg"); });
    QVERIFY(!expected.isEmpty());
    QCOMPARE(errorOf([&] { ahead.take(host("bad.jpg"), shown("bad.jpg"), viewer()); }), expected);
  }

  // A file changed after it was decoded ahead is never shown as it was.
  void dropsWhatTheFileNoLongerHolds_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("rewritten, same length") << "rewrite";
    QTest::newRow("replaced by another file") << "replace";
    QTest::newRow("removed") << "remove";
  }
  void dropsWhatTheFileNoLongerHolds() {
    QFETCH(QString, change);
    // Padded to one length: the decoder reads no further than the picture's end.
    QByteArray before = fixtures::makeJpeg({.width = 320, .height = 240, .seed = 1});
    QByteArray after = fixtures::makeJpeg({.width = 320, .height = 240, .seed = 7});
    const qsizetype length = std::max(before.size(), after.size());
    before.append(length - before.size(), '\0');
    after.append(length - after.size(), '\0');
    DecodeAhead ahead;
    decodedAhead(ahead, "c.jpg", before);
    if (change == "rewrite") {
      QFile file(pathOf("c.jpg"));
      QVERIFY(file.open(QIODevice::ReadWrite));
      QCOMPARE(file.write(after), after.size());
    } else if (change == "replace") {
      fixtures::writeFile(pathOf("other.jpg"), after);
      QVERIFY(std::rename(host("other.jpg").c_str(), host("c.jpg").c_str()) == 0);
    } else {
      QVERIFY(QFile::remove(pathOf("c.jpg")));
    }
    QVERIFY(!ahead.take(host("c.jpg"), shown("c.jpg"), viewer()));
  }

  void keepsToTheAskedOptionsAndName() {
    DecodeAhead ahead;
    decodedAhead(ahead, "d.jpg", fixtures::makeJpeg({.width = 640, .height = 480}));
    LoadOptions larger = viewer();
    larger.fitInto = QSize(320, 240);
    QVERIFY(!ahead.take(host("d.jpg"), shown("d.jpg"), larger));
    QVERIFY(!ahead.take(host("d.jpg"), "E:\\d.jpg", viewer()));
    QVERIFY(ahead.take(host("d.jpg"), shown("d.jpg"), viewer()));
  }

  // One picture ahead at most: a new request drops what was decoded for another.
  void holdsOnePictureAhead() {
    DecodeAhead ahead;
    decodedAhead(ahead, "e.jpg", fixtures::makeJpeg({.width = 200, .height = 100}));
    decodedAhead(ahead, "f.jpg", fixtures::makeJpeg({.width = 100, .height = 200}));
    QVERIFY(!ahead.take(host("e.jpg"), shown("e.jpg"), viewer()));
    const std::optional<picture::Picture> p = ahead.take(host("f.jpg"), shown("f.jpg"), viewer());
    QVERIFY(p);
    QCOMPARE(p->image, loaded("f.jpg"));
  }
};

QTEST_GUILESS_MAIN(TestAhead)
#include "test_ahead.moc"

// Decoding one picture ahead on a worker thread: a load takes what was decoded only
// for the same file, unchanged, with the same options, and a failure found ahead is
// raised by that load as the load itself would raise it. A picture is never decoded
// twice at once, and a decode no longer wanted stops promptly. The kernel tells when
// the files are opened and closed (inotify): that is how the decodes are counted.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>
#include <thread>

#include "ahead.h"
#include "budget.h"
#include "cost.h"
#include "fileevents.h"
#include "fixtures.h"
#include "guarded.h"
#include "picture.h"
#include "slowreads.h"

using picture::DecodeAhead;
using fixtures::FileEvents;
using picture::LoadOptions;

namespace {

LoadOptions viewer() {
  LoadOptions options;
  options.fitInto = QSize(120, 90);
  options.drawnSize = true;
  return options;
}

// Full size: these decodes take a while, so they can be caught under way.
LoadOptions fullSize() { return {}; }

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
  // A progressive photo whose decode at full size takes about a third of the budget: two
  // need more than it.
  static const QByteArray& bigPicture() {
    static const QByteArray bytes =
        fixtures::makeJpeg({.width = 6000, .height = 4000, .progressive = true});
    return bytes;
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

  // A change in the same tick of the file system's clock as the read began would leave the
  // file's stamp as it was: a file whose modification time is not yet past is never kept.
  void keepsNoFileModifiedInTheFuture() {
    fixtures::writeFile(pathOf("future.jpg"), fixtures::makeJpeg({.width = 320, .height = 240}));
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 3600, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, host("future.jpg").c_str(), times, 0), 0);
    fixtures::waitForTheClockToPass(pathOf("future.jpg"));
    DecodeAhead ahead;
    ahead.request(host("future.jpg"), shown("future.jpg"), viewer());
    ahead.wait();
    QVERIFY(!ahead.take(host("future.jpg"), shown("future.jpg"), viewer()));
  }

  // A decode ahead that finds no room in the memory budget steps aside: nothing is kept
  // and nothing fails; once the room is back, the same picture is decoded ahead.
  void aDecodeAheadWithNoRoomStepsAside() {
    const QByteArray bytes =
        fixtures::makeJpeg({.width = 4000, .height = 3000, .progressive = true});
    DecodeAhead ahead;
    {
      picture::MemoryBudget& budget = picture::MemoryBudget::decodes();
      const std::optional<picture::MemoryBudget::Claim> held =
          budget.claim(budget.total() - budget.used() - (1 << 20));
      QVERIFY(held);
      decodedAhead(ahead, "room.jpg", bytes);
      std::optional<picture::Picture> p;
      QCOMPARE(errorOf([&] { p = ahead.take(host("room.jpg"), shown("room.jpg"), viewer()); }),
               QString());
      QVERIFY(!p);
    }
    ahead.request(host("room.jpg"), shown("room.jpg"), viewer());
    ahead.wait();
    const std::optional<picture::Picture> p =
        ahead.take(host("room.jpg"), shown("room.jpg"), viewer());
    QVERIFY(p);
    QCOMPARE(p->image, loaded("room.jpg"));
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

  // A load of the picture still being decoded ahead takes that decode: the file is opened
  // once, and the picture is the one the load would make.
  void aLoadWaitsForTheDecodeUnderWay() {
    fixtures::writeFile(pathOf("big.jpg"), bigPicture());
    fixtures::waitForTheClockToPass(pathOf("big.jpg"));
    FileEvents file(host("big.jpg"));
    DecodeAhead ahead;
    ahead.request(host("big.jpg"), shown("big.jpg"), fullSize());
    QVERIFY(file.waitFor(IN_OPEN));
    const std::optional<picture::Picture> p =
        ahead.take(host("big.jpg"), shown("big.jpg"), fullSize());
    QVERIFY(p);
    QCOMPARE(file.count(IN_OPEN), 0);  // no other decode of it began
    QCOMPARE(p->image, loaded("big.jpg", fullSize()));
  }

  // A load right after the request: the decode ahead has begun and is taken, or it has not
  // and is left to the load (which shows its progress). Either way the file is decoded once.
  void aRequestedPictureIsDecodedOnce() {
    fixtures::writeFile(pathOf("g.jpg"), fixtures::makeJpeg({.width = 640, .height = 480}));
    fixtures::waitForTheClockToPass(pathOf("g.jpg"));
    const QImage expected = loaded("g.jpg");
    FileEvents file(host("g.jpg"));
    for (int round = 0; round < 20; ++round) {
      DecodeAhead ahead;
      ahead.request(host("g.jpg"), shown("g.jpg"), viewer());
      std::optional<picture::Picture> p = ahead.take(host("g.jpg"), shown("g.jpg"), viewer());
      if (!p) p = picture::loadPicture(host("g.jpg"), shown("g.jpg"), viewer());
      ahead.wait();
      QCOMPARE(p->image, expected);
      QCOMPARE(file.count(IN_OPEN), round + 1);
    }
  }

  // The next step went another way, or the folder changed: the decode stops promptly, long
  // before it would have ended.
  void aDecodeNoLongerWantedStops_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("a request for another picture") << "request";
    QTest::newRow("a load of another picture") << "take";
    QTest::newRow("dropped") << "drop";
  }
  void aDecodeNoLongerWantedStops() {
    QFETCH(QString, how);
    fixtures::writeFile(pathOf("big.jpg"), bigPicture());
    fixtures::writeFile(pathOf("other.jpg"), fixtures::makeJpeg({}));
    fixtures::waitForTheClockToPass(pathOf("other.jpg"));
    // CPU time, of every thread: what the worker still does after it is told to stop,
    // which a busy machine does not stretch as it stretches the wall time.
    const qint64 decodeMs = fixtures::costOf([&] { loaded("big.jpg", fullSize()); }).cpuMs;
    FileEvents file(host("big.jpg"));
    DecodeAhead ahead;
    ahead.request(host("big.jpg"), shown("big.jpg"), fullSize());
    QVERIFY(file.waitFor(IN_OPEN));
    const qint64 stopping = fixtures::cpuMs();
    if (how == "request")
      ahead.request(host("other.jpg"), shown("other.jpg"), viewer());
    else if (how == "take")
      QVERIFY(!ahead.take(host("other.jpg"), shown("other.jpg"), viewer()));
    else
      ahead.drop();
    QVERIFY(file.waitFor(IN_CLOSE_NOWRITE));
    const qint64 stopMs = fixtures::cpuMs() - stopping;
    qInfo("the whole decode takes %lld ms of CPU; abandoned, it stopped after %lld ms more",
          decodeMs, stopMs);
    QVERIFY2(stopMs * 4 < decodeMs, qPrintable(QString::number(stopMs)));
    ahead.wait();
    QVERIFY(!ahead.take(host("big.jpg"), shown("big.jpg"), fullSize()));
    if (how == "request") QVERIFY(ahead.take(host("other.jpg"), shown("other.jpg"), viewer()));
  }

  // The picture the program starts on, decoded for display before its load comes: a load
  // that joins once a coarse pass of the progressive file was made shows that pass at once,
  // not only when the next one comes (here, never while the read is held).
  void aLoadJoiningADecodeForDisplayShowsItsLastPassAtOnce() {
    fixtures::writeFile(pathOf("prog.jpg"), bigPicture());
    fixtures::waitForTheClockToPass(pathOf("prog.jpg"));
    fixtures::SlowReads held(fixtures::SlowReads::Kind::Stall, "/prog.jpg", bigPicture().size() / 2);
    DecodeAhead ahead;
    ahead.request(host("prog.jpg"), shown("prog.jpg"), viewer(), DecodeAhead::Use::Display);
    QVERIFY(fixtures::SlowReads::waitForStall());
    std::mutex mutex;
    QImage first;
    QRect firstPart;
    bool heldThen = false;
    LoadOptions join = viewer();
    join.progress = [&](const QImage& partial, const QRect& changed) {
      const std::lock_guard lock(mutex);
      if (!first.isNull()) return;
      first = partial.copy();
      firstPart = changed;
      heldThen = fixtures::SlowReads::stalled() > 0;
    };
    std::optional<picture::Picture> taken;
    std::thread load([&] { taken = ahead.take(host("prog.jpg"), shown("prog.jpg"), join); });
    QTRY_VERIFY_WITH_TIMEOUT([&] {
      const std::lock_guard lock(mutex);
      return !first.isNull();
    }(), 30000);
    held.release();
    load.join();
    QVERIFY(taken);
    QVERIFY(heldThen);
    QCOMPARE(firstPart, first.rect());
    QCOMPARE(first.size(), taken->image.size());
    // A coarse picture of the photo, not the grey of rows not yet decoded.
    int grey = 0;
    for (int y = 0; y < first.height(); ++y)
      for (int x = 0; x < first.width(); ++x) grey += first.pixel(x, y) == 0xff808080u;
    QVERIFY2(grey < first.width() * first.height() / 10, qPrintable(QString::number(grey)));
    QCOMPARE(taken->image, loaded("prog.jpg"));
  }

  // A picture loaded for display while one is decoded ahead: the two share one memory
  // budget, so the one ahead gives way, and the two never hold more than the budget.
  void aLoadForDisplayMakesTheDecodeAheadGiveWay() {
    fixtures::writeFile(pathOf("big.jpg"), bigPicture());
    fixtures::writeFile(pathOf("big2.jpg"), bigPicture());
    fixtures::waitForTheClockToPass(pathOf("big2.jpg"));
    FileEvents file(host("big.jpg"));
    DecodeAhead ahead;
    QImage shownImage;
    const fixtures::Cost cost = fixtures::costOf([&] {
      ahead.request(host("big.jpg"), shown("big.jpg"), fullSize());
      QVERIFY(file.waitFor(IN_OPEN));
      // Under way once it has claimed its memory.
      while (picture::MemoryBudget::decodes().used() == 0) std::this_thread::yield();
      shownImage = loaded("big2.jpg", fullSize());
      ahead.wait();
    });
    QCOMPARE(shownImage.size(), QSize(6000, 4000));
    QVERIFY(!ahead.take(host("big.jpg"), shown("big.jpg"), fullSize()));
    qInfo("peak %lld MiB", cost.peakMiB);
    QVERIFY2(cost.peakMiB <= fixtures::resident(256), qPrintable(QString::number(cost.peakMiB)));
  }

  // The picture just left, kept beside the one ahead for a step back: taken only for the
  // same file, unchanged, and options; holding its bytes in the budget as work that yields.
  void keepsThePictureJustLeft_data() {
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("taken");
    QTest::newRow("taken back") << "" << true;
    QTest::newRow("another picture asked for ahead") << "request other" << true;
    QTest::newRow("itself asked for ahead, decoded no more") << "request it" << true;
    QTest::newRow("the file changed") << "change" << false;
    QTest::newRow("other options") << "larger" << false;
    QTest::newRow("another picture loaded meanwhile") << "take other" << false;
    QTest::newRow("a display load needed the room") << "display" << false;
    QTest::newRow("dropped") << "drop" << false;
    QTest::newRow("dropped on its own") << "drop kept" << false;
    QTest::newRow("no room to keep it") << "full" << false;
  }
  void keepsThePictureJustLeft() {
    QFETCH(QString, then);
    QFETCH(bool, taken);
    picture::MemoryBudget& budget = picture::MemoryBudget::decodes();
    fixtures::writeFile(pathOf("left.jpg"), fixtures::makeJpeg({.width = 240, .height = 180}));
    fixtures::writeFile(pathOf("other.jpg"), fixtures::makeJpeg({.seed = 3}));
    fixtures::waitForTheClockToPass(pathOf("other.jpg"));
    const std::optional<platform::FileStamp> stamp = picture::StampBeforeRead(host("left.jpg"));
    QVERIFY(stamp);
    picture::Picture left = picture::loadPicture(host("left.jpg"), shown("left.jpg"), viewer());
    const QImage expected = left.image;
    std::optional<picture::MemoryBudget::Claim> held;
    if (then == "full") held.emplace(*budget.claim(budget.total() - 1000));
    const std::size_t before = budget.used();

    DecodeAhead ahead;
    FileEvents file(host("left.jpg"));
    ahead.keep(host("left.jpg"), shown("left.jpg"), viewer(), *stamp, std::move(left));
    QCOMPARE(budget.used(), before + (then == "full" ? 0 : std::size_t(expected.sizeInBytes())));
    if (then == "request other") {
      ahead.request(host("other.jpg"), shown("other.jpg"), viewer());
      ahead.wait();
    } else if (then == "request it") {
      ahead.request(host("left.jpg"), shown("left.jpg"), viewer());
      ahead.wait();
    } else if (then == "change") {
      fixtures::writeFile(pathOf("left.jpg"), fixtures::makeJpeg({.width = 240, .height = 180,
                                                                   .seed = 9}));
    } else if (then == "take other") {
      QVERIFY(!ahead.take(host("other.jpg"), shown("other.jpg"), viewer()));
    } else if (then == "display") {
      QVERIFY(budget.claim(budget.total()));  // waits for the kept one to yield, or gives it up
    } else if (then == "drop") {
      ahead.drop();
    } else if (then == "drop kept") {
      ahead.dropKept();
    }
    LoadOptions options = viewer();
    if (then == "larger") options.fitInto = QSize(240, 180);
    platform::FileStamp takenStamp{};
    const std::optional<picture::Picture> p =
        ahead.take(host("left.jpg"), shown("left.jpg"), options, &takenStamp);
    QCOMPARE(bool(p), taken);
    if (taken) {
      QCOMPARE(p->image, expected);
      QVERIFY(takenStamp == *stamp);
      QCOMPARE(file.count(IN_OPEN), 0);  // nothing read it again
    }
    QCOMPARE(budget.used(), before);  // nothing held once it was taken or left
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

QUILLORA_GUILESS_TEST_MAIN(TestAhead)
#include "test_ahead.moc"

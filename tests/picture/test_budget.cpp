// The memory budget of the decodes: claims for display wait for work that yields, work
// that yields takes only what is free, and a decode claims, before it allocates anything
// large, at least what it then holds.
#include <QtTest>
#include <atomic>
#include <thread>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

#include "budget.h"
#include "cost.h"
#include "fixtures.h"
#include "guarded.h"
#include "jpeg.h"
#include "jpegtools.h"
#include "libjpegmemory.h"
#include "picture.h"

using fixtures::JpegSpec;
using picture::LoadOptions;
using picture::MemoryBudget;

Q_DECLARE_METATYPE(JpegSpec)

namespace {

constexpr std::size_t kMiB = 1 << 20;

// libjpeg's part of a decode of the file in buffered-image mode or not, at full size.
std::size_t libjpegBytesOf(const QByteArray& jpeg, bool buffered) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);  // only ever given good headers
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.buffered_image = buffered;
  jpeg_calc_output_dimensions(&cinfo);
  const std::size_t bytes = picture::libjpegBytes(cinfo);
  jpeg_destroy_decompress(&cinfo);
  return bytes;
}

}  // namespace

class TestBudget : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void claimsUpToTheTotal() {
    MemoryBudget budget(100);
    std::optional<MemoryBudget::Claim> a = budget.claim(60);
    QVERIFY(a);
    {
      const std::optional<MemoryBudget::Claim> b = budget.claim(40);
      QVERIFY(b);
      QCOMPARE(budget.used(), std::size_t(100));
      QVERIFY(!budget.claim(1));  // refused at once: nothing would give it back
    }
    QCOMPARE(budget.used(), std::size_t(60));
    QVERIFY(!budget.claim(41));
    a.reset();
    QCOMPARE(budget.used(), std::size_t(0));
    QVERIFY(budget.claim(100));
  }

  void workThatYieldsTakesOnlyWhatIsFree() {
    MemoryBudget budget(100);
    const std::optional<MemoryBudget::Claim> held = budget.claim(70);
    std::atomic<bool> yield = false;
    QVERIFY(!budget.claimYielding(31, yield));
    QVERIFY(budget.claimYielding(30, yield));
    QVERIFY(!yield);
  }

  // Display comes first: the work ahead is asked to yield, and its claim comes back.
  void displayMakesWorkYield() {
    MemoryBudget budget(100);
    std::atomic<bool> yield = false;
    std::optional<MemoryBudget::Claim> ahead = budget.claimYielding(80, yield);
    QVERIFY(ahead);
    std::thread worker([&] {
      while (!yield) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ahead.reset();  // what the abandoned work does when it sees the flag
    });
    const std::optional<MemoryBudget::Claim> shown = budget.claim(50);
    worker.join();
    QVERIFY(shown);
    QVERIFY(yield);
    QCOMPARE(budget.used(), std::size_t(50));
  }

  // Work that does not yield (stuck in a read of a share that stopped answering): its claim
  // is given up and counted lost, and display goes ahead as if it had been given back. Its
  // late end gives back nothing twice.
  void displayGivesUpAClaimThatDoesNotYield() {
    MemoryBudget budget(100);
    std::atomic<bool> yield = false;
    std::optional<MemoryBudget::Claim> stuck = budget.claimYielding(80, yield);
    std::optional<MemoryBudget::Claim> shown = budget.claim(50);
    QVERIFY(shown);
    QVERIFY(yield);
    QCOMPARE(budget.lost(), 1);
    QCOMPARE(budget.used(), std::size_t(50));
    stuck.reset();
    QCOMPARE(budget.used(), std::size_t(50));
    shown.reset();
    QCOMPARE(budget.used(), std::size_t(0));
    QVERIFY(budget.claim(100));
  }

  // Room that only yielding work could not give: refused, and no work is stopped for it.
  void displayRefusesWhatNoYieldCouldFree() {
    MemoryBudget budget(100);
    std::atomic<bool> yield = false;
    const std::optional<MemoryBudget::Claim> shown = budget.claim(60);
    const std::optional<MemoryBudget::Claim> ahead = budget.claimYielding(30, yield);
    QVERIFY(!budget.claim(41));
    QVERIFY(!yield);
  }

  // A real photo loaded for display may need more than the total: up to half of what the
  // machine has available. Work that yields never passes the total.
  void displayPassesTheTotalOnlyWhenAllowed() {
    MemoryBudget budget(100);
    QVERIFY(!budget.claim(150));
    const std::optional<MemoryBudget::Claim> big = budget.claim(150, true);
    QVERIFY(big);
    QCOMPARE(budget.used(), std::size_t(150));
    std::atomic<bool> yield = false;
    QVERIFY(!budget.claimYielding(1, yield));
    QVERIFY(!budget.claim(1));
    const std::size_t available = MemoryBudget::machineAvailable();
    QVERIFY(available > 0);
    // Read again at each claim: other programs' memory comes and goes meanwhile.
    const std::size_t margin = available / 8;
    QVERIFY(!budget.claim(available / 2 + margin, true));  // with the 150 held, past half of it
    QVERIFY(budget.claim(available / 2 - 150 - margin, true));
  }

  // Buffered-image mode adds the whole picture's coefficients: 128 bytes a block, in rows
  // of whole MCUs.
  void countsTheCoefficients_data() {
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<qint64>("coefficients");
    const QByteArray colour = fixtures::makeJpeg({.progressive = true});  // 4:2:0
    const QByteArray grey = fixtures::makeJpeg({.progressive = true, .grayscale = true});
    // 9000 / 8 = 1125 luma blocks a side, rounded to the MCU's 2: 1126; chroma 563.
    QTest::newRow("9000 x 9000, 4:2:0") << jpegtools::withFrameSize(colour, 9000, 9000)
                                        << qint64(1126 * 1126 + 2 * 563 * 563) * 128;
    QTest::newRow("8660 x 5773, 4:2:0 (50 MP)")
        << jpegtools::withFrameSize(colour, 8660, 5773) << qint64(1084 * 722 + 2 * 542 * 361) * 128;
    QTest::newRow("1001 x 999, grey")
        << jpegtools::withFrameSize(grey, 1001, 999) << qint64(126 * 125) * 128;
  }
  void countsTheCoefficients() {
    QFETCH(QByteArray, jpeg);
    QFETCH(qint64, coefficients);
    QCOMPARE(qint64(libjpegBytesOf(jpeg, true) - libjpegBytesOf(jpeg, false)), coefficients);
  }

  // What a decode holds at its peak (measured by the kernel) stays within what it claimed.
  void aDecodeHoldsNoMoreThanItClaimed_data() {
    QTest::addColumn<JpegSpec>("spec");
    QTest::addColumn<QSize>("fitInto");
    const QSize viewer(1912, 1017);
    QTest::newRow("4000 x 3000, full size") << JpegSpec{.width = 4000, .height = 3000} << QSize();
    QTest::newRow("4000 x 3000 progressive, full size")
        << JpegSpec{.width = 4000, .height = 3000, .progressive = true} << QSize();
    QTest::newRow("4000 x 3000 progressive, turned, in the viewer")
        << JpegSpec{.width = 4000, .height = 3000, .progressive = true, .orientation = 6} << viewer;
    // Real photos must still show.
    QTest::newRow("50 MP progressive in the viewer")
        << JpegSpec{.width = 8660, .height = 5773, .progressive = true} << viewer;
  }
  void aDecodeHoldsNoMoreThanItClaimed() {
    QFETCH(JpegSpec, spec);
    QFETCH(QSize, fitInto);
    const QByteArray jpeg = fixtures::makeJpeg(spec);
    LoadOptions options;
    options.fitInto = fitInto;
    options.drawnSize = !fitInto.isEmpty();
    std::size_t claimed = 0;
    options.progress = [&](const QImage&, const QRect&) {
      claimed = MemoryBudget::decodes().used();
    };
    QImage image;
    const fixtures::Cost cost =
        fixtures::costOf([&] { image = picture::loadPictureFromMemory(jpeg, "x", options).image; });
    QVERIFY(!image.isNull());
    QCOMPARE(MemoryBudget::decodes().used(), std::size_t(0));
    QVERIFY(claimed > 0 && claimed <= picture::kDecodeBudget);
    qInfo("claimed %zu MiB, peak %lld MiB", claimed / kMiB, cost.peakMiB);
    QVERIFY2(cost.peakMiB <= fixtures::resident(qint64(claimed / kMiB)) + 2,
             qPrintable(QStringLiteral("%1 MiB claimed").arg(claimed / kMiB)));
  }

  // libjpeg is held to what was claimed for it: given an estimate 1 MiB short of what it
  // allocates, the decode ends in the memory fault where libjpeg would allocate past the
  // claim, not in a picture.
  void holdsLibjpegToItsClaim() {
    const QByteArray jpeg =
        fixtures::makeJpeg({.width = 4000, .height = 3000, .progressive = true});
    // Its coefficients alone, less 1 MiB: short of what it allocates, whatever the rest takes.
    const picture::LibjpegEstimate oneMiBShort = [](const jpeg_decompress_struct& cinfo) {
      jpeg_decompress_struct unbuffered = cinfo;
      unbuffered.buffered_image = FALSE;
      return picture::libjpegBytes(cinfo) - picture::libjpegBytes(unbuffered) - kMiB;
    };
    std::optional<picture::Fault> fault;
    try {
      picture::decodeJpegBytes(jpeg, "x", LoadOptions(), oneMiBShort);
    } catch (const picture::PictureError& e) {
      fault = e.fault();
    }
    QCOMPARE(fault, std::optional(picture::Fault::TooMuchMemory));
    QCOMPARE(MemoryBudget::decodes().used(), std::size_t(0));
  }

  void keepsNoSegmentItDoesNotNeed_data() {
    QTest::addColumn<int>("marker");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("APP1") << 0xE1 << QByteArray(0xFFFF - 2, 'x');
    QTest::newRow("APP2") << 0xE2 << QByteArray(0xFFFF - 2, 'x');
    // Each piece says it is the first of two: a profile of one piece after another.
    QTest::newRow("APP2 profile pieces")
        << 0xE2 << QByteArray("ICC_PROFILE\0\1\2", 14) + QByteArray(0xFFFF - 2 - 14, 'x');
  }

  // Segments the decode does not need are not kept: a file of a thousand 64 KB segments
  // before its picture costs what the picture does, and the orientation is still found.
  void keepsNoSegmentItDoesNotNeed() {
    QFETCH(int, marker);
    QFETCH(QByteArray, payload);
    const QByteArray turned = fixtures::makeJpeg({.width = 96, .height = 64, .orientation = 6});
    const QByteArray segment = jpegtools::withSegmentFirst(turned.left(2), marker, payload).mid(2);
    const QByteArray bytes = turned.left(2) + segment.repeated(1000) + turned.mid(2);
    QVERIFY(bytes.size() > 60 * qint64(kMiB));
    picture::Picture p;
    const fixtures::Cost cost =
        fixtures::costOf([&] { p = picture::loadPictureFromMemory(bytes, "x", LoadOptions()); });
    QCOMPARE(p.size, QSize(64, 96));
    QVERIFY2(cost.peakMiB < 4, qPrintable(QString::number(cost.peakMiB)));
  }

  // Over the budget, a decode is refused before it allocates: it costs nothing.
  void refusesBeforeAllocating() {
    const QByteArray jpeg =
        jpegtools::withFrameSize(fixtures::makeJpeg({.progressive = true}), 9500, 9500);
    LoadOptions preview;
    preview.fitInto = QSize(126, 143);
    preview.drawnSize = true;
    QString message;
    const fixtures::Cost cost = fixtures::costOf([&] {
      try {
        picture::loadPictureFromMemory(jpeg, "D:\\big.jpg", preview);
      } catch (const picture::PictureError& e) {
        message = QString::fromUtf8(e.what());
      }
    });
    QCOMPARE(message, QStringLiteral("Изображение в файле \u2068D:\\big.jpg\u2069 слишком "
                                     "большое: для него нужно 260 МБ памяти"));
    QVERIFY2(cost.peakMiB < 4, qPrintable(QString::number(cost.peakMiB)));
  }
};

QUILLORA_GUILESS_TEST_MAIN(TestBudget)
#include "test_budget.moc"

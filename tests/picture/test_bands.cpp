// Large baseline files with restart markers, decoded in bands on several threads: the
// picture must come out byte for byte as one thread decodes it (the decode ahead, which
// keeps to one thread, is that reference), and damaged markers or data fall back to it.
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <optional>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

#include "bands.h"
#include "fixtures.h"
#include "jpegtools.h"
#include "picture.h"

using fixtures::JpegSpec;
using picture::LoadOptions;
using picture::Picture;

Q_DECLARE_METATYPE(JpegSpec)

namespace {

// How many bands the file splits into at scale num/8; 0 when it does not.
int bandsOf(const QByteArray& jpeg, unsigned num) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
  jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  const std::optional<picture::Bands> bands = picture::Bands::plan(
      bytes, std::size_t(jpeg.size()), std::size_t(jpegtools::firstScanData(jpeg)), cinfo, num,
      picture::kMaxBands);
  jpeg_destroy_decompress(&cinfo);
  return bands ? bands->count() : 0;
}

}  // namespace

class TestBands : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QString write(const QByteArray& bytes) {
    const QString path = dir_.filePath(QStringLiteral("band.jpg"));
    fixtures::writeFile(path, bytes);
    return path;
  }

  // The file decoded for display, and as the decode ahead decodes it, on one thread.
  static std::pair<Picture, Picture> bothWays(const QString& path, LoadOptions options) {
    const Picture banded = picture::loadPicture(path.toStdString(), "band", options);
    std::atomic<bool> abandon{false};
    options.abandon = &abandon;
    options.progress = {};
    const Picture single = picture::loadPicture(path.toStdString(), "band", options);
    return {banded, single};
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void decodesAsOneThreadDoes_data() {
    QTest::addColumn<JpegSpec>("spec");
    QTest::addColumn<QSize>("fitInto");
    QTest::addColumn<bool>("drawnSize");
    QTest::addColumn<bool>("incremental");
    const JpegSpec base{.width = 2048, .height = 1536, .restartRows = 1};
    JpegSpec spec = base;
    QTest::newRow("4:2:0, an interval per MCU row") << spec << QSize() << false << false;
    QTest::newRow("4:2:0, shown as the rows come") << spec << QSize() << false << true;
    spec.halfChromaAcross = true;
    QTest::newRow("4:2:2") << spec << QSize() << false << false;
    spec = base;
    spec.fullChroma = true;
    QTest::newRow("4:4:4") << spec << QSize() << false << true;
    spec = base;
    spec.grayscale = true;
    QTest::newRow("grey") << spec << QSize() << false << false;
    spec = base;
    spec.restartRows = 0;
    spec.restartMcus = 5;
    QTest::newRow("an interval of 5 MCUs") << spec << QSize() << false << false;
    spec.width = 2050;
    spec.height = 1541;
    spec.restartMcus = 3;
    QTest::newRow("3 MCUs, sizes of no whole MCU") << spec << QSize() << false << true;
    QTest::newRow("3 MCUs, sizes of no whole MCU, at 1/4")
        << spec << QSize(300, 200) << false << false;
    spec = base;
    spec.height = 1541;
    spec.orientation = 6;
    QTest::newRow("turned a quarter") << spec << QSize() << false << false;
    QTest::newRow("turned a quarter, at 1/2") << spec << QSize(700, 1000) << false << true;
    QTest::newRow("turned a quarter, at the drawn size") << spec << QSize(700, 900) << true << true;
    spec = base;
    QTest::newRow("at the drawn size") << spec << QSize(1500, 1000) << true << false;
    spec.halfChromaAcross = true;
    QTest::newRow("4:2:2 at the drawn size") << spec << QSize(900, 1000) << true << true;
  }
  void decodesAsOneThreadDoes() {
    QFETCH(JpegSpec, spec);
    QFETCH(QSize, fitInto);
    QFETCH(bool, drawnSize);
    QFETCH(bool, incremental);
    const QByteArray bytes = fixtures::makeJpeg(spec);
    QVERIFY(bandsOf(bytes, 8) > 1);
    LoadOptions options;
    options.fitInto = fitInto;
    options.drawnSize = drawnSize;
    QImage last;
    QList<QRect> changes;
    if (incremental) {
      options.progress = [&](const QImage& partial, const QRect& changed) {
        changes.append(changed);
        last = partial.copy();
      };
    }
    const auto [banded, single] = bothWays(write(bytes), options);
    QCOMPARE(banded.image.size(), single.image.size());
    QVERIFY(banded.image == single.image);
    QCOMPARE(banded.warnings, single.warnings);
    if (incremental) {
      QVERIFY(last == single.image);
      // The first call shows the whole picture, with the first band; then each band in
      // turn shows what it adds, beside what was shown.
      QVERIFY(changes.size() > 2);
      QCOMPARE(changes.first(), single.image.rect());
      QRegion shown;
      for (qsizetype i = 1; i < changes.size(); ++i) {
        QVERIFY(!changes[i].isEmpty() && !shown.intersects(changes[i]));
        shown += changes[i];
      }
      QCOMPARE((QRegion(single.image.rect()) - shown).rectCount(), 1);
    }
    if (fitInto.isEmpty() && spec.orientation == 0)
      QVERIFY(banded.image == jpegtools::plainDecode(bytes, 8));
  }

  // A marker of the wrong number, or an interval cut short, is damage: the picture is
  // what one thread makes of it, with the same warnings.
  void damageFallsBackToOneThread_data() {
    QTest::addColumn<bool>("wrongNumber");
    QTest::newRow("a marker of the wrong number") << true;
    QTest::newRow("an interval cut short") << false;
  }
  void damageFallsBackToOneThread() {
    QFETCH(bool, wrongNumber);
    const QByteArray whole = fixtures::makeJpeg({.width = 2048, .height = 1536, .restartRows = 1});
    QVERIFY(bandsOf(whole, 8) > 1);
    // The 40th marker, in the middle of a band.
    qsizetype at = jpegtools::firstScanData(whole), previous = at;
    for (int i = 0; i < 40; ++i) {
      previous = at;
      while (!(whole[at] == char(0xFF) && (uchar(whole[at + 1]) & 0xF8) == 0xD0)) ++at;
      at += 2;
    }
    QByteArray damaged = whole;
    if (wrongNumber) {
      damaged[at - 1] = char(0xD0 + (39 + 3) % 8);
      QCOMPARE(bandsOf(damaged, 8), 0);
    } else {
      // The 40th interval loses its second half.
      const qsizetype middle = (previous + at - 2) / 2;
      damaged.remove(middle, at - 2 - middle);
      QVERIFY(bandsOf(damaged, 8) > 1);
    }
    const auto [banded, single] = bothWays(write(damaged), {});
    QVERIFY(single.warnings > 0);
    QCOMPARE(banded.warnings, single.warnings);
    QVERIFY(banded.image == single.image);
  }
};

QTEST_GUILESS_MAIN(TestBands)
#include "test_bands.moc"

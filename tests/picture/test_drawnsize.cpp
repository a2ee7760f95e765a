// Decoding straight to the size a picture is drawn at: the rows are scaled down as
// they arrive, each output pixel the average of the area it covers.
#include <QTemporaryDir>
#include <QtTest>

#include "fixtures.h"
#include "guarded.h"
#include "jpegtools.h"
#include "picture.h"

using fixtures::JpegSpec;
using picture::LoadOptions;

Q_DECLARE_METATYPE(JpegSpec)

namespace {

QSize uprightSize(const JpegSpec& spec) {
  return spec.orientation >= 5 ? QSize(spec.height, spec.width) : QSize(spec.width, spec.height);
}

// The largest difference of a channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

LoadOptions drawnIn(QSize control) {
  LoadOptions options;
  options.fitInto = control;
  options.drawnSize = true;
  return options;
}

}  // namespace

class TestDrawnSize : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  picture::Picture load(const QByteArray& bytes, const LoadOptions& options) {
    const QString path = dir_.filePath(QStringLiteral("drawn.jpg"));
    fixtures::writeFile(path, bytes);
    return picture::loadPicture(QFile::encodeName(path).toStdString(), "D:\\drawn.jpg", options);
  }

 private Q_SLOTS:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  // What the control drew before from the DCT-scaled picture, by Qt's own area-averaging
  // scale: the same size, and no pixel further off than the two filters' rounding.
  void scalesToTheDrawnSize_data() {
    QTest::addColumn<JpegSpec>("spec");
    QTest::addColumn<QSize>("control");
    QTest::addColumn<int>("scale");  // the DCT scale, in eighths
    QTest::newRow("viewer: a half-size decode scaled on")
        << JpegSpec{.width = 1200, .height = 800} << QSize(382, 203) << 4;
    QTest::newRow("preview: an eighth scaled on")
        << JpegSpec{.width = 1200, .height = 800} << QSize(126, 143) << 1;
    QTest::newRow("turned a quarter")
        << JpegSpec{.width = 1200, .height = 800, .orientation = 6} << QSize(300, 300) << 4;
    QTest::newRow("mirrored and turned")
        << JpegSpec{.width = 900, .height = 500, .orientation = 7} << QSize(101, 333) << 2;
    QTest::newRow("flipped") << JpegSpec{.width = 640, .height = 480, .orientation = 4}
                             << QSize(333, 250) << 8;
    QTest::newRow("odd sizes") << JpegSpec{.width = 1001, .height = 799} << QSize(100, 100) << 1;
    QTest::newRow("a strip") << JpegSpec{.width = 3000, .height = 20} << QSize(300, 300) << 1;
    // Below what an eighth covers, an output pixel takes many input pixels.
    QTest::newRow("far below an eighth")
        << JpegSpec{.width = 4000, .height = 400} << QSize(61, 61) << 1;
    QTest::newRow("progressive") << JpegSpec{.width = 800, .height = 600, .progressive = true}
                                 << QSize(301, 301) << 4;
    QTest::newRow("grayscale") << JpegSpec{.width = 800, .height = 600, .grayscale = true}
                               << QSize(203, 203) << 4;
  }
  void scalesToTheDrawnSize() {
    QFETCH(JpegSpec, spec);
    QFETCH(QSize, control);
    QFETCH(int, scale);
    const QByteArray bytes = fixtures::makeJpeg(spec);
    const picture::Picture p = load(bytes, drawnIn(control));
    const QSize drawn = picture::fitRect(uprightSize(spec), control).size();
    QCOMPARE(p.image.size(), drawn);
    QCOMPARE(p.size, uprightSize(spec));
    const QImage decoded =
        jpegtools::turned(jpegtools::plainDecode(bytes, scale), spec.orientation);
    const QImage expected = decoded.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int difference = largestDifference(p.image, expected);
    QVERIFY2(difference <= 4, qPrintable(QString::number(difference)));
  }

  // Weights that do not sum exactly to one show on a flat picture.
  void keepsAFlatColourExact_data() {
    QTest::addColumn<QSize>("control");
    QTest::newRow("a little smaller") << QSize(15, 15);
    QTest::newRow("by three") << QSize(5, 5);
    QTest::newRow("one pixel") << QSize(1, 1);
    QTest::newRow("across") << QSize(16, 3);
  }
  void keepsAFlatColourExact() {
    QFETCH(QSize, control);
    const unsigned char cmyk[4] = {0x37, 0x69, 0x9b, 0x19};
    const QByteArray bytes = jpegtools::flatCmykJpeg(cmyk, false, false);
    const QRgb flat = load(bytes, {}).image.pixel(8, 8);
    const QImage image = load(bytes, drawnIn(control)).image;
    QCOMPARE(image.size(), picture::fitRect({16, 16}, control).size());
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) QCOMPARE(image.pixel(x, y), flat);
  }

  // A control the DCT scale already fits, or one larger than the picture: nothing is
  // scaled beyond libjpeg's own output.
  void leavesWhatFitsAlone_data() {
    QTest::addColumn<QSize>("control");
    QTest::addColumn<int>("scale");
    QTest::newRow("exactly 1/8") << QSize(128, 96) << 1;
    QTest::newRow("larger control") << QSize(1920, 1080) << 8;
  }
  void leavesWhatFitsAlone() {
    QFETCH(QSize, control);
    QFETCH(int, scale);
    const QByteArray bytes = fixtures::makeJpeg({.width = 1024, .height = 768});
    QCOMPARE(load(bytes, drawnIn(control)).image, jpegtools::plainDecode(bytes, scale));
  }

  // Incremental display sees the picture at its final size as it fills.
  void showsPartsAtTheDrawnSize_data() {
    QTest::addColumn<bool>("progressive");
    QTest::newRow("rows of a baseline file") << false;
    QTest::newRow("passes of a progressive file") << true;
  }
  void showsPartsAtTheDrawnSize() {
    QFETCH(bool, progressive);
    const QByteArray bytes =
        fixtures::makeJpeg({.width = 400, .height = 320, .progressive = progressive});
    LoadOptions options = drawnIn({150, 150});
    const QImage whole = load(bytes, options).image;
    QList<QImage> shown;
    options.progress = [&](const QImage& partial, const QRect&) { shown.append(partial.copy()); };
    QCOMPARE(load(bytes, options).image, whole);
    QVERIFY(shown.size() >= 3);
    for (const QImage& partial : shown) QCOMPARE(partial.size(), whole.size());
    QCOMPARE(shown.last(), whole);
    if (progressive) return;
    // Rows come top down: the first row is done in every part, the last only at the end.
    shown.removeLast();
    for (const QImage& partial : shown) {
      QCOMPARE(partial.pixel(75, 0), whole.pixel(75, 0));
      QCOMPARE(partial.pixel(75, whole.height() - 1), 0xff808080u);
    }
  }
};

QUILLORA_GUILESS_TEST_MAIN(TestDrawnSize)
#include "test_drawnsize.moc"

// The picture layer over real files: JPEGs written by libjpeg's compressor into a
// temporary folder, decoded and compared with libjpeg's own plain decode.
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "budget.h"
#include "cost.h"
#include "exif.h"
#include "fixtures.h"
#include "guarded.h"
#include "jpegtools.h"
#include "picture.h"

using fixtures::JpegSpec;
using picture::LoadOptions;
using picture::Picture;

// Loads generated JPEGs through picture::loadPicture and loadPictureFromMemory and checks the
// pixels, sizes, warnings, errors, progress calls and cost that result. Most tests write their
// bytes into one shared temporary folder, then load them by the path on disk while passing a
// separate name for messages. The expected pixels come from jpegtools::plainDecode, turned where
// the file has an orientation; the fixture's known corner colours give a second check that does
// not depend on it. Qt Test runs each _data function before its test, and some of them also create
// the folders, links and special files that the test opens. The Exif reader and fitRect are also
// called directly, without a file.
Q_DECLARE_METATYPE(JpegSpec)

namespace {

// The fixtures' sky: its top corners, before noise and compression.
const QColor kSkyTopLeft(60, 90, 200);
// The two corners differ only in green, by 100, so a mirrored picture fails the tolerances used
// below. Red at 60 against blue at 200 does the same for swapped channels.
const QColor kSkyTopRight(60, 190, 200);
// The opaque mid grey expected, to the exact value, wherever a picture holds nothing decoded yet
// or its data ran out.
const QRgb kNotYetDecoded = 0xff808080;

// Unscoped, so that the values go into int columns and back into cornerOf without casts.
enum Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// The last pixel is at the size less one: the bottom right corner of a 96 x 64 image is (95, 63).
QPoint cornerOf(const QImage& image, int corner) {
  const int right = image.width() - 1, bottom = image.height() - 1;
  switch (corner) {
    case TopLeft:
      return {0, 0};
    case TopRight:
      return {right, 0};
    case BottomLeft:
      return {0, bottom};
    default:
      return {right, bottom};
  }
}

// Each channel has to be within the tolerance by itself, and a difference equal to it still
// passes.
bool near(QRgb pixel, const QColor& expected, int tolerance) {
  return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
         std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
         std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

QString describe(QRgb pixel) {
  return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// Orientations 5 to 8 exchange the sides, so 1024 x 768 stored with 6 is shown as 768 x 1024; the
// values below 5 keep them.
QSize sizeOf(const JpegSpec& spec) {
  return spec.orientation >= 5 ? QSize(spec.height, spec.width) : QSize(spec.width, spec.height);
}

// One IFD0 entry: tag, type, count, value (a SHORT sits in the value's first two bytes).
using IfdEntry = std::array<quint32, 4>;

// An APP1 Exif payload in the given byte order with IFD0 at ifdOffset.
QByteArray exifPayload(bool little, const QList<IfdEntry>& entries, quint32 ifdOffset = 8,
                       quint16 magic = 42) {
  // Built without the Exif header, because offsets in TIFF data count from the byte order mark;
  // the header goes in front at the end.
  QByteArray tiff;
  // Writes the low 16 bits of v and drops the rest, so a wider value has to go through put32.
  auto put16 = [&](quint32 v) {
    tiff += little ? char(v) : char(v >> 8);
    tiff += little ? char(v >> 8) : char(v);
  };
  // The order of the halves follows the byte order too: 8 becomes 08 00 00 00 in little-endian
  // data and 00 00 00 08 in big-endian.
  auto put32 = [&](quint32 v) {
    put16(little ? v & 0xffff : v >> 16);
    put16(little ? v >> 16 : v & 0xffff);
  };
  tiff += little ? "II" : "MM";
  put16(magic);
  // Only the number written changes with ifdOffset. The entries follow the 8 bytes of the header
  // in any case, so another value points away from them, which the rows with a bad offset use.
  put32(ifdOffset);
  put16(quint32(entries.size()));
  for (const IfdEntry& e : entries) {
    put16(e[0]);
    put16(e[1]);
    put32(e[2]);
    // A SHORT fills only half of the four-byte value field; the zeros after it keep the entry at
    // 12 bytes. Other types are written as one 32-bit value, whatever their count.
    if (e[1] == 3) {
      put16(e[3]);
      put16(0);
    } else {
      put32(e[3]);
    }
  }
  put32(0);  // no next IFD
  // The length is given because the header ends in two zero bytes, at the first of which a plain
  // literal would stop.
  return QByteArray("Exif\0\0", 6) + tiff;
}

const IfdEntry kOrientation6 = {0x0112, 3, 1, 6};

}  // namespace

class TestPicture : public QObject {
  Q_OBJECT

 private:
  // Removed with the test object. The files of all tests lie here side by side, so a test that
  // leaves a special file behind needs a name that no other test writes to.
  QTemporaryDir dir_;

  QString pathOf(const QString& name) const { return dir_.filePath(name); }
  // The encoded bytes that the system calls and the loader take, as opposed to the QString used
  // with Qt's own file classes.
  std::string hostPath(const QString& name) const {
    return QFile::encodeName(pathOf(name)).toStdString();
  }
  // The name the user knows: a drive-form path, unlike the host path.
  static std::string displayName(const QString& name) {
    // Nothing exists under this name on the test machine, so a load that opened it in place of the
    // host path would fail.
    return (QStringLiteral("D:\\Фото\\") + name).toStdString();
  }
  // Overwrites the file of the row before, so rows of one test can share a name.
  Picture load(const QString& name, const QByteArray& bytes, const LoadOptions& options = {}) {
    fixtures::writeFile(pathOf(name), bytes);
    return picture::loadPicture(hostPath(name), displayName(name), options);
  }
  // The message of the load's error; fails the test when the load succeeds.
  QString errorOf(const QString& name, const LoadOptions& options = {}) {
    // Writes nothing itself: the caller has to put the file in place first, or leave it out on
    // purpose. An exception of another type passes through.
    try {
      picture::loadPicture(hostPath(name), displayName(name), options);
    } catch (const picture::PictureError& e) {
      return QString::fromStdString(e.what());
    }
    // Reached when the load succeeds. None of the callers expects an empty message, so their
    // comparisons fail.
    return {};
  }

 private Q_SLOTS:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void decodesGoodFiles_data() {
    QTest::addColumn<JpegSpec>("spec");
    QTest::newRow("1x1") << JpegSpec{.width = 1, .height = 1};
    QTest::newRow("1x1 progressive") << JpegSpec{.width = 1, .height = 1, .progressive = true};
    // Neither side fills a block of 8 x 8, so the padding that the compressor adds must not show
    // in the result.
    QTest::newRow("7x5") << JpegSpec{.width = 7, .height = 5};
    QTest::newRow("640x480 progressive")
        << JpegSpec{.width = 640, .height = 480, .progressive = true};
    QTest::newRow("grayscale") << JpegSpec{.width = 64, .height = 48, .grayscale = true};
    QTest::newRow("grayscale progressive")
        << JpegSpec{.width = 64, .height = 48, .progressive = true, .grayscale = true};
    QTest::newRow("1x2000") << JpegSpec{.width = 1, .height = 2000};
    QTest::newRow("2000x1 progressive")
        << JpegSpec{.width = 2000, .height = 1, .progressive = true};
    QTest::newRow("333x111 quality 100") << JpegSpec{.width = 333, .height = 111, .quality = 100};
    QTest::newRow("4000x3000") << JpegSpec{.width = 4000, .height = 3000};
    QTest::newRow("2400x1600 progressive")
        << JpegSpec{.width = 2400, .height = 1600, .progressive = true};
  }
  void decodesGoodFiles() {
    QFETCH(JpegSpec, spec);
    const QByteArray bytes = fixtures::makeJpeg(spec);
    const Picture p = load(QStringLiteral("good.jpg"), bytes);
    QCOMPARE(p.size, QSize(spec.width, spec.height));
    QCOMPARE(p.image.format(), QImage::Format_RGB32);
    QCOMPARE(p.warnings, 0);
    // The scale counts in eighths, so 8 is full size. The comparison is exact: the loader may not
    // differ from libjpeg's plain decode by one step in any channel.
    QCOMPARE(p.image, jpegtools::plainDecode(bytes, 8));
  }

  // Channel order and grey expansion, judged against the fixture's own colours.
  void decodesTheRightColours_data() {
    QTest::addColumn<JpegSpec>("spec");
    QTest::addColumn<QSize>("fitInto");
    QTest::addColumn<QColor>("topLeft");
    QTest::addColumn<QColor>("topRight");
    // For the left corner 18 + 53.1 + 22 = 93.1, for the right 18 + 112.1 + 22 = 152.1.
    const QColor greyLeft(93, 93, 93), greyRight(152, 152, 152);  // 0.3 r + 0.59 g + 0.11 b
    QTest::newRow("colour") << JpegSpec{} << QSize() << kSkyTopLeft << kSkyTopRight;
    QTest::newRow("colour progressive")
        << JpegSpec{.progressive = true} << QSize() << kSkyTopLeft << kSkyTopRight;
    // 512 x 384 into 64 x 48 is exactly an eighth, so the colours are also checked on a scaled
    // decode.
    QTest::newRow("colour at 1/8")
        << JpegSpec{.width = 512, .height = 384} << QSize(64, 48) << kSkyTopLeft << kSkyTopRight;
    QTest::newRow("grayscale") << JpegSpec{.grayscale = true} << QSize() << greyLeft << greyRight;
    QTest::newRow("grayscale progressive at 1/8")
        << JpegSpec{.width = 512, .height = 384, .progressive = true, .grayscale = true}
        << QSize(64, 48) << greyLeft << greyRight;
  }
  void decodesTheRightColours() {
    QFETCH(JpegSpec, spec);
    QFETCH(QSize, fitInto);
    QFETCH(QColor, topLeft);
    QFETCH(QColor, topRight);
    LoadOptions options;
    options.fitInto = fitInto;
    const QImage image =
        load(QStringLiteral("colours.jpg"), fixtures::makeJpeg(spec), options).image;
    const QRgb left = image.pixel(0, 0), right = image.pixel(image.width() - 1, 0);
    // The tolerance leaves room for noise and compression, yet is less than half of the 59 steps
    // between the two greys, so one corner cannot pass for the other.
    QVERIFY2(near(left, topLeft, 24), qPrintable(describe(left)));
    QVERIFY2(near(right, topRight, 24), qPrintable(describe(right)));
  }

  // Here drawnSize stays unset, so the result is libjpeg's own scaled output. The rows expect the
  // smallest of 1/8, 2/8, 4/8 and 8/8 that still covers the picture fitted into the control.
  void scalesToTheDrawnSize_data() {
    QTest::addColumn<JpegSpec>("spec");
    QTest::addColumn<QSize>("fitInto");
    QTest::addColumn<QSize>("decoded");
    QTest::addColumn<int>("scale");  // in eighths
    const JpegSpec photo{.width = 1024, .height = 768};
    const JpegSpec turned{.width = 1024, .height = 768, .orientation = 6};
    QTest::newRow("no control") << photo << QSize() << QSize(1024, 768) << 8;
    QTest::newRow("exactly 1/8") << photo << QSize(128, 96) << QSize(128, 96) << 1;
    // Fitted into 129 x 97 the picture is 129 x 96, one column wider than the 128 that an eighth
    // gives, so the next scale is needed.
    QTest::newRow("a pixel over 1/8") << photo << QSize(129, 97) << QSize(256, 192) << 2;
    // 7/8 would give 896 x 672 and cover the 800 x 600, but the full size is expected.
    QTest::newRow("800x600 skips 7/8 for full size") << photo << QSize(800, 600) << QSize(1024, 768) << 8;
    QTest::newRow("500x400 takes 4/8") << photo << QSize(500, 400) << QSize(512, 384) << 4;
    QTest::newRow("control of the same size") << photo << QSize(1024, 768) << QSize(1024, 768) << 8;
    QTest::newRow("larger control") << photo << QSize(1920, 1080) << QSize(1024, 768) << 8;
    // 1001 / 8 = 125.1 becomes 126 and 799 / 8 = 99.9 becomes 100, as libjpeg rounds scaled sizes
    // up.
    QTest::newRow("odd size rounds up")
        << JpegSpec{.width = 1001, .height = 799} << QSize(100, 100) << QSize(126, 100) << 1;
    QTest::newRow("a strip") << JpegSpec{.width = 3000, .height = 20} << QSize(300, 300)
                             << QSize(375, 3) << 1;
    // Rounding up keeps the single pixel even at an eighth, so the smallest scale is good enough.
    QTest::newRow("1x1") << JpegSpec{.width = 1, .height = 1} << QSize(10, 10) << QSize(1, 1) << 1;
    // The fitted picture is 300 x 225. 3/8 would give 384 x 288 and cover it, but 4/8 is expected.
    QTest::newRow("progressive skips 3/8 for 4/8")
        << JpegSpec{.width = 1024, .height = 768, .progressive = true} << QSize(300, 300)
        << QSize(512, 384) << 4;
    QTest::newRow("turned, control upright") << turned << QSize(96, 128) << QSize(96, 128) << 1;
    // The control is compared with the upright size, 768 x 1024. It fits in as 72 x 96, which an
    // eighth, 96 x 128, covers.
    QTest::newRow("turned, control across") << turned << QSize(128, 96) << QSize(96, 128) << 1;
    QTest::newRow("turned at 4/8") << turned << QSize(380, 500) << QSize(384, 512) << 4;
  }
  void scalesToTheDrawnSize() {
    QFETCH(JpegSpec, spec);
    QFETCH(QSize, fitInto);
    QFETCH(QSize, decoded);
    QFETCH(int, scale);
    const QByteArray bytes = fixtures::makeJpeg(spec);
    LoadOptions options;
    options.fitInto = fitInto;
    const Picture p = load(QStringLiteral("scaled.jpg"), bytes, options);
    QCOMPARE(p.image.size(), decoded);
    // The size reported is that of the whole upright picture, whatever the scale of the decoded
    // image.
    QCOMPARE(p.size, sizeOf(spec));
    QCOMPARE(p.image, jpegtools::turned(jpegtools::plainDecode(bytes, scale), spec.orientation));
  }

  void turnsUpright_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("halfSize");
    QTest::addColumn<int>("storedTopLeft");  // the corner where it is shown
    QTest::addColumn<int>("storedTopRight");
    // Read orientation 6 as: the stored top left corner is shown at the top right, and the stored
    // top right one at the bottom right.
    const struct {
      int orientation, topLeft, topRight;
    } turns[] = {
        {1, TopLeft, TopRight},       {2, TopRight, TopLeft},   {3, BottomRight, BottomLeft},
        {4, BottomLeft, BottomRight}, {5, TopLeft, BottomLeft}, {6, TopRight, BottomRight},
        {7, BottomRight, TopRight},   {8, BottomLeft, TopLeft},
    };
    for (const auto& t : turns) {
      for (const bool half : {false, true}) {
        QTest::addRow("orientation %d%s", t.orientation, half ? " at 1/2" : "")
            << t.orientation << half << t.topLeft << t.topRight;
      }
    }
  }
  void turnsUpright() {
    QFETCH(int, orientation);
    QFETCH(bool, halfSize);
    QFETCH(int, storedTopLeft);
    QFETCH(int, storedTopRight);
    // Unequal sides make a missed exchange of width and height visible, and both halve evenly.
    const JpegSpec spec{.width = 96, .height = 64, .orientation = orientation};
    const QByteArray bytes = fixtures::makeJpeg(spec);
    LoadOptions options;
    // Half of the upright size: 48 x 32, or 32 x 48 for a quarter turn. That selects a scale of
    // exactly 4/8.
    if (halfSize) options.fitInto = sizeOf(spec) / 2;
    const Picture p = load(QStringLiteral("turned.jpg"), bytes, options);
    QCOMPARE(p.size, sizeOf(spec));
    QCOMPARE(p.image.size(), halfSize ? sizeOf(spec) / 2 : sizeOf(spec));
    // The corners are judged against the table above, independently of jpegtools::turned, which
    // the exact comparison at the end relies on.
    const QRgb left = p.image.pixel(cornerOf(p.image, storedTopLeft));
    const QRgb right = p.image.pixel(cornerOf(p.image, storedTopRight));
    QVERIFY2(near(left, kSkyTopLeft, 30), qPrintable(describe(left)));
    QVERIFY2(near(right, kSkyTopRight, 30), qPrintable(describe(right)));
    QCOMPARE(p.image,
             jpegtools::turned(jpegtools::plainDecode(bytes, halfSize ? 4 : 8), orientation));
  }

  void readsExifOrientation_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("orientation");
    // A text tag of four bytes, which fit into the value field itself. It serves as an entry the
    // reader has to step over.
    const IfdEntry make = {0x010F, 2, 4, 0x41424300};
    // The cuts and replacements below count on this layout: the Exif header in bytes 0 to 5, the
    // TIFF header in 6 to 13, the entry count in 14 and 15, and the first entry in 16 to 27.
    const QByteArray good = exifPayload(false, {kOrientation6});
    QTest::newRow("big-endian") << good << 6;
    QTest::newRow("little-endian") << exifPayload(true, {{0x0112, 3, 1, 8}}) << 8;
    QTest::newRow("behind another tag") << exifPayload(true, {make, kOrientation6}) << 6;
    QTest::newRow("no orientation tag") << exifPayload(false, {make}) << 0;
    QTest::newRow("value 0") << exifPayload(false, {{0x0112, 3, 1, 0}}) << 0;
    // Orientations run from 1 to 8. Anything else reads as 0, the result for a payload with no
    // usable orientation.
    QTest::newRow("value 9") << exifPayload(false, {{0x0112, 3, 1, 9}}) << 0;
    QTest::newRow("type LONG") << exifPayload(false, {{0x0112, 4, 1, 6}}) << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("XMP") << QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41) << 0;
    QTest::newRow("Exif header only") << good.left(6) << 0;
    // Leaves 5 of the 8 bytes of the TIFF header; the next two rows leave one byte of the count
    // and 6 of the entry's 12.
    QTest::newRow("cut in the TIFF header") << good.left(11) << 0;
    QTest::newRow("cut in the entry count") << good.left(15) << 0;
    QTest::newRow("cut in the entry") << good.left(22) << 0;
    QTest::newRow("unknown byte order") << QByteArray(good).replace(6, 2, "XM") << 0;
    QTest::newRow("wrong magic") << exifPayload(false, {kOrientation6}, 8, 43) << 0;
    QTest::newRow("IFD beyond the end") << exifPayload(false, {kOrientation6}, 1000) << 0;
    // In 32 bits, 0xFFFFFFFE plus the two bytes of the count wraps round to 0, so a bounds check
    // made on such a sum would let this offset through.
    QTest::newRow("IFD offset near 4 GiB") << exifPayload(false, {kOrientation6}, 0xFFFFFFFE) << 0;
    // The count claims 65535 entries and the only one present is not the orientation, so the
    // search goes on until the end of the data stops it.
    QTest::newRow("count beyond the entries")
        << QByteArray(exifPayload(false, {make})).replace(14, 2, QByteArray("\xff\xff", 2)) << 0;
  }
  void readsExifOrientation() {
    QFETCH(QByteArray, payload);
    QFETCH(int, orientation);
    // An exact-size copy, so a sanitizer sees any read past the end.
    const std::vector<unsigned char> data(payload.begin(), payload.end());
    // For the empty payload the vector's pointer may be null, so the reader has to look at the
    // size before it reads.
    QCOMPARE(picture::exifOrientation(data.data(), data.size()), orientation);
  }

  void findsExifBehindOtherApp1Segments() {
    // XMP travels in the same kind of segment as Exif, 0xE1. A reader that stopped at the first
    // APP1 would miss the orientation and report 96 x 64.
    const QByteArray turned = fixtures::makeJpeg({.width = 96, .height = 64, .orientation = 6});
    const QByteArray xmp("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41);
    const Picture p =
        load(QStringLiteral("xmp.jpg"), jpegtools::withSegmentFirst(turned, 0xE1, xmp));
    QCOMPARE(p.size, QSize(64, 96));
  }

  void convertsCmyk_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("ycck");
    QTest::addColumn<bool>("adobe");
    // Adobe's files hold inverted inks: both rows store the same colour.
    const QByteArray inverted("\xc8\x96\x64\xe6", 4), plain("\x37\x69\x9b\x19", 4);
    // Inverted means 255 less the ink: 0xc8 is stored for 0x37, since 255 - 200 = 55. The adobe
    // flag has to match the stored form for the three rows to give one colour.
    QTest::newRow("Adobe CMYK") << inverted << false << true;
    QTest::newRow("plain CMYK") << plain << false << false;
    QTest::newRow("Adobe YCCK") << inverted << true << true;
  }
  void convertsCmyk() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, ycck);
    QFETCH(bool, adobe);
    const auto* cmyk = reinterpret_cast<const unsigned char*>(stored.constData());
    const QImage image =
        load(QStringLiteral("cmyk.jpg"), jpegtools::flatCmykJpeg(cmyk, ycck, adobe)).image;
    QCOMPARE(image.size(), QSize(16, 16));
    const QRgb pixel = image.pixel(8, 8);
    // With the inverted values, red is 200 * 230 / 255 = 180, green 150 * 230 / 255 = 135 and blue
    // 100 * 230 / 255 = 90. The tolerance covers rounding and, for YCCK, the colour conversion.
    QVERIFY2(near(pixel, QColor(180, 135, 90), 4), qPrintable(describe(pixel)));
  }

  // What the error says: how it begins (the file named), and libjpeg's words within.
  void rejectsBadData_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("fitInto");
    QTest::addColumn<QString>("begins");
    QTest::addColumn<QString>("cause");
    const QByteArray good = fixtures::makeJpeg({});
    const qsizetype scanStart = jpegtools::scans(good).first().begin;
    const QByteArray progressive = fixtures::makeJpeg({.progressive = true});
    const QString name = QString::fromStdString(displayName(QStringLiteral("bad.jpg")));
    const QString damaged = "Файл " + name + " повреждён или не является изображением JPEG (";
    const QString tooLarge = "Изображение в файле " + name + " слишком большое: ";
    QTest::newRow("zero bytes") << QByteArray() << QSize() << "Файл " + name + " пуст" << QString();
    QTest::newRow("PNG bytes") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << QSize()
                               << damaged
                               << QStringLiteral("Not a JPEG file: starts with 0x89 0x50)");
    QTest::newRow("text") << QByteArray("hello\n") << QSize() << damaged
                          << QStringLiteral("Not a JPEG file: starts with 0x68 0x65)");
    QTest::newRow("only SOI") << good.left(2) << QSize() << damaged
                              << QStringLiteral("JPEG datastream contains no image)");
    QTest::newRow("cut in the tables")
        << good.left(scanStart / 2) << QSize() << damaged << QString();
    QTest::newRow("cut before the scan")
        << good.left(scanStart) << QSize() << damaged << QStringLiteral("missing SOS marker");
    // Only the sizes in the frame header change. The data is still that of a 64 x 48 picture, so
    // the refusal rests on the claim alone.
    QTest::newRow("60000x60000") << jpegtools::withFrameSize(good, 60000, 60000) << QSize()
                                 << tooLarge << QStringLiteral("60000 x 60000");
    QTest::newRow("60000x60000 progressive")
        << jpegtools::withFrameSize(progressive, 60000, 60000) << QSize() << tooLarge
        << QStringLiteral("60000 x 60000");
    // Scaling down does not help here: the 20000 x 20000 it is fitted into already holds 400
    // million pixels.
    QTest::newRow("60000x60000 at 3/8")
        << jpegtools::withFrameSize(good, 60000, 60000) << QSize(20000, 20000) << tooLarge
        << QStringLiteral("60000 x 60000");
    // 10000 * 10001 is 100,010,000 pixels, a single row more than 100 million.
    QTest::newRow("a row over 100 megapixels")
        << jpegtools::withFrameSize(good, 10000, 10001) << QSize() << tooLarge
        << QStringLiteral("10000 x 10001");
  }
  void rejectsBadData() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, fitInto);
    QFETCH(QString, begins);
    QFETCH(QString, cause);
    const QString name = QStringLiteral("bad.jpg");
    fixtures::writeFile(pathOf(name), bytes);
    LoadOptions options;
    options.fitInto = fitInto;
    const QString message = errorOf(name, options);
    QVERIFY2(message.startsWith(begins), qPrintable(message));
    // Rows with a null cause check only how the message begins, since every string contains the
    // empty one.
    QVERIFY2(message.contains(cause), qPrintable(message));
  }

  void rejectsWhatIsNoRegularFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");  // %1: the file's name
    QTest::addColumn<bool>("needsNonRoot");
    const QString open = QStringLiteral("Не удалось открыть файл %1: ");
    const QString notRegular = open + "это не обычный файл";
    const QByteArray jpeg = fixtures::makeJpeg({});
    // Most of the names end in .jpg, so that the extension gives no reason to refuse and the kind
    // of file decides.
    QDir(dir_.path()).mkdir(QStringLiteral("folder.jpg"));
    QTest::newRow("folder") << QStringLiteral("folder.jpg") << notRegular << false;
    // A plain open of a FIFO for reading waits for a writer, and none comes here, so a load that
    // opened it that way would hang the test.
    QVERIFY(::mkfifo(hostPath(QStringLiteral("fifo.jpg")).c_str(), 0644) == 0);
    QTest::newRow("FIFO") << QStringLiteral("fifo.jpg") << notRegular << false;
    QFile::link(pathOf(QStringLiteral("fifo.jpg")), pathOf(QStringLiteral("to-fifo.jpg")));
    QTest::newRow("link to a FIFO") << QStringLiteral("to-fifo.jpg") << notRegular << false;
    // Reading this one would never come to an end, and its size says nothing about that.
    QFile::link(QStringLiteral("/dev/zero"), pathOf(QStringLiteral("zero.jpg")));
    QTest::newRow("link to /dev/zero") << QStringLiteral("zero.jpg") << notRegular << false;
    {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = hostPath(QStringLiteral("socket.jpg"));
      // sun_path is a short fixed array, and the path needs room for its closing zero too. A long
      // temporary folder fails here rather than overrunning the array.
      QVERIFY(path.size() < sizeof address.sun_path);
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
      ::close(fd);  // the socket file stays
    }
    QTest::newRow("socket") << QStringLiteral("socket.jpg")
                            << open + "нет такого устройства или адреса" << false;
    QTest::newRow("missing") << QStringLiteral("missing.jpg") << open + "файл не найден" << false;
    // The target is never created, so the link exists while opening it finds no file.
    QFile::link(pathOf(QStringLiteral("gone.jpg")), pathOf(QStringLiteral("dangling.jpg")));
    QTest::newRow("dangling link")
        << QStringLiteral("dangling.jpg") << open + "файл не найден" << false;
    // The first link is made before its target exists; the second then closes the circle.
    QFile::link(pathOf(QStringLiteral("loop-b.jpg")), pathOf(QStringLiteral("loop-a.jpg")));
    QFile::link(pathOf(QStringLiteral("loop-a.jpg")), pathOf(QStringLiteral("loop-b.jpg")));
    QTest::newRow("link loop") << QStringLiteral("loop-a.jpg")
                               << open + "слишком много символических ссылок" << false;
    // An ordinary file stands where the path of the row below needs a folder.
    fixtures::writeFile(pathOf(QStringLiteral("file.jpg")), jpeg);
    QTest::newRow("path through a file")
        << QStringLiteral("file.jpg/inner.jpg") << open + "часть пути не является папкой" << false;
    {
      QFile huge(pathOf(QStringLiteral("huge.jpg")));
      // One byte over the limit of 268,435,456. Resizing writes no data, so the file takes next to
      // no disk space.
      QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize((qint64(256) << 20) + 1));  // sparse
    }
    QTest::newRow("over 256 MiB") << QStringLiteral("huge.jpg")
                                  << QStringLiteral("Файл %1 слишком большой: больше 256 МБ")
                                  << false;
    fixtures::writeFile(pathOf(QStringLiteral("locked.jpg")), jpeg);
    QFile::setPermissions(pathOf(QStringLiteral("locked.jpg")), QFileDevice::WriteOwner);
    QTest::newRow("no read permission")
        << QStringLiteral("locked.jpg") << open + "нет доступа" << true;
  }
  void rejectsWhatIsNoRegularFile() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, needsNonRoot);
    // The permission bits do not stop root from reading, so the load would succeed there.
    if (needsNonRoot && ::geteuid() == 0) QSKIP("root reads every file");
    QCOMPARE(errorOf(name), text.arg(QString::fromStdString(displayName(name))));
  }

  // A picture followed by a hole up to the limit is read no further than the picture.
  void readsAFileOfTheLargestSize() {
    const QString name = QStringLiteral("largest.jpg");
    fixtures::writeFile(pathOf(name), fixtures::makeJpeg({}));
    QFile file(pathOf(name));
    // Exactly 256 MiB, the largest size allowed; the row with one byte more is refused.
    QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(qint64(256) << 20));
    QCOMPARE(picture::loadPicture(hostPath(name), displayName(name)).size, QSize(64, 48));
  }

  // Another program makes the file larger once the load has opened it: the reading stops
  // at the limit, not at the file's end.
  void stopsAFileThatGrowsPastTheLimit() {
    const QString name = QStringLiteral("growing.jpg");
    // With only the start marker and then zeros, the decoder finds no picture and goes on reading
    // in search of the next marker, which gives the file time to grow.
    fixtures::writeFile(pathOf(name), QByteArray("\xff\xd8", 2));
    QFile file(pathOf(name));
    // 200 MiB is under the limit, so a check of the size at opening passes and only the reading
    // itself can notice the growth.
    QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(qint64(200) << 20));  // SOI, then a hole
    // The watch is in place before the load begins, and after this test's own open, so the event
    // can only come from a later open and is queued if the thread is not waiting yet.
    const int watch = inotify_init1(IN_CLOEXEC);
    QVERIFY(inotify_add_watch(watch, hostPath(name).c_str(), IN_OPEN) >= 0);
    std::thread grower([&] {
      // The watch is on the file itself, not on a folder, so the event carries no name and the
      // bare structure has room for it.
      inotify_event event;
      if (::read(watch, &event, sizeof event) <= 0) return;
      // The load has just opened it and looked at its size; it reads for a good while yet.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // 1 GiB is far above the limit. From the start of the thread until the join, only the thread
      // uses the QFile.
      file.resize(qint64(1) << 30);
    });
    const QString message = errorOf(name);
    // No test macro stands between the start of the thread and this join: a failing one would
    // return early, and destroying a thread that was not joined ends the whole program.
    grower.join();
    ::close(watch);
    QCOMPARE(message, "Файл " + QString::fromStdString(displayName(name)) +
                          " слишком большой: пока он читался, он вырос больше 256 МБ");
  }

  void choosesTheDecoderByExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");  // named in the error; null: the load succeeds
    QTest::newRow(".jpg") << QStringLiteral("a.jpg") << QString();
    QTest::newRow(".JPG") << QStringLiteral("b.JPG") << QString();
    QTest::newRow(".Jpeg") << QStringLiteral("c.Jpeg") << QString();
    QTest::newRow(".jpeg") << QStringLiteral("d.jpeg") << QString();
    QTest::newRow(".png") << QStringLiteral("e.png") << QStringLiteral(".png");
    QTest::newRow("none") << QStringLiteral("f") << QStringLiteral("");
    // Only the last extension counts, so .jpg in the middle of a name does not make it a JPEG.
    QTest::newRow(".jpg.txt") << QStringLiteral("g.jpg.txt") << QStringLiteral(".txt");
    QTest::newRow(".jpgx") << QStringLiteral("h.jpgx") << QStringLiteral(".jpgx");
    // The folder has to exist for the file inside it to be written; its dot must not be taken for
    // that of the file name.
    QDir(dir_.path()).mkdir(QStringLiteral("dotted.jpg"));
    QTest::newRow("dot in the folder only") << QStringLiteral("dotted.jpg/i") << QStringLiteral("");
  }
  void choosesTheDecoderByExtension() {
    QFETCH(QString, name);
    QFETCH(QString, extension);
    // The content is a good JPEG in every row, so a refusal can come only from the name.
    fixtures::writeFile(pathOf(name), fixtures::makeJpeg({}));
    // Null, not merely empty: the empty string stands for a name with no extension, whose load
    // fails too.
    if (extension.isNull()) {
      QCOMPARE(picture::loadPicture(hostPath(name), displayName(name)).size, QSize(64, 48));
      return;
    }
    const QString shown = QString::fromStdString(displayName(name));
    QCOMPARE(errorOf(name), extension.isEmpty()
                                ? "Не удалось загрузить файл " + shown + ": у имени нет расширения"
                                : "Не удалось загрузить файл " + shown +
                                      ": неизвестное расширение «" + extension + "»");
  }

  // A file cut short with a good header shows what was decoded, as other viewers do.
  void showsWhatTruncatedFilesHold_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<bool>("greyBottom");  // libjpeg fills what is missing with grey
    const QByteArray baseline = fixtures::makeJpeg({.width = 256, .height = 192});
    const qsizetype scanStart = jpegtools::scans(baseline).first().begin;
    // Half way through the bytes from the scan to the end of the file, so the headers are whole
    // and part of the rows is lost.
    const qsizetype middle = (scanStart + baseline.size()) / 2;
    const QByteArray progressive =
        fixtures::makeJpeg({.width = 256, .height = 192, .progressive = true});
    const QList<jpegtools::Segment> scans = jpegtools::scans(progressive);
    QTest::newRow("a few blocks into the scan") << baseline.left(scanStart + 400) << false << true;
    QTest::newRow("half way") << baseline.left(middle) << false << true;
    QTest::newRow("half way, incremental") << baseline.left(middle) << true << true;
    QTest::newRow("half way, then the end marker")
        << baseline.left(middle) + "\xff\xd9" << false << true;
    // Drops only the two bytes of the end marker. The rows are complete and the bottom shows its
    // colour, yet the load still has to count a warning.
    QTest::newRow("no EOI") << baseline.left(baseline.size() - 2) << false << false;
    // The first scan covers the whole picture coarsely, so the bottom already has its colour
    // without the scans that refine it.
    QTest::newRow("progressive after the first scan")
        << progressive.left(scans.first().end) << false << false;
    QTest::newRow("progressive in the third scan")
        << progressive.left((scans[2].begin + scans[2].end) / 2) << false << false;
    // Nothing below where the first scan stops: the decode ends there.
    const qsizetype inFirst = (scans[0].begin + scans[0].end) / 2;
    QTest::newRow("progressive in the first scan") << progressive.left(inFirst) << false << true;
    // The later scans are whole, but the bottom has to stay grey because the first one did not
    // reach it.
    QTest::newRow("progressive, the first scan cut short, the others whole")
        << progressive.left(inFirst) + progressive.mid(scans[1].begin) << false << true;
    QTest::newRow("progressive, the third scan cut short, the others whole")
        << progressive.left((scans[2].begin + scans[2].end) / 2) + progressive.mid(scans[3].begin)
        << false << false;
    QTest::newRow("progressive half way, incremental")
        << progressive.left(scans[scans.size() / 2].end) << true << false;
  }
  void showsWhatTruncatedFilesHold() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, progress);
    QFETCH(bool, greyBottom);
    LoadOptions options;
    // The callback does nothing; setting it is what turns incremental display on.
    if (progress) options.progress = [](const QImage&, const QRect&) {};
    const Picture p = load(QStringLiteral("cut.jpg"), bytes, options);
    QCOMPARE(p.image.size(), QSize(256, 192));
    // A cut file is no error: the load returns a picture, and the warnings tell that something was
    // missing.
    QVERIFY(p.warnings > 0);
    const QRgb top = p.image.pixel(0, 0), bottom = p.image.pixel(255, 191);
    QVERIFY2(near(top, kSkyTopLeft, 40), qPrintable(describe(top)));
    // Blue tells the two outcomes apart, as it is 128 in the grey fill and 50 in the ground. The
    // tolerance on the ground is wide because a picture cut early is coarse.
    if (greyBottom)
      QVERIFY2(near(bottom, QColor(128, 128, 128), 2), qPrintable(describe(bottom)));
    else
      QVERIFY2(qBlue(bottom) < 100, qPrintable(describe(bottom)));  // the ground, blue 50
  }

  // A small file claiming a huge picture costs what its data holds, not what its header
  // claims: the decode ends where the data does, the rest grey. Decoding the whole claim
  // took a second or more and, for several scans, hundreds of megabytes.
  void costsWhatTheDataHolds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("fitInto");
    const QByteArray baseline = fixtures::makeJpeg({});
    const QByteArray progressive = fixtures::makeJpeg({.progressive = true});
    const QByteArray perComponent = jpegtools::withScanPerComponent(baseline);
    // A restart marker in the data of a file without restart intervals: none is ever read.
    const qsizetype inData = (jpegtools::firstScanData(baseline) + baseline.size()) / 2;
    // Put into the middle of the scan data, so that decoding is under way when the marker turns
    // up.
    const QByteArray strayRestart = baseline.left(inData) + "\xff\xd0" + baseline.mid(inData);
    // Restart intervals of 65535 MCUs, each of them empty: only their markers.
    const QByteArray intervals = jpegtools::withSegmentFirst(baseline, 0xDD, "\xff\xff");
    // Keeps everything up to the scan's data, including the restart interval just added, and drops
    // the data itself.
    QByteArray emptyIntervals = intervals.left(jpegtools::firstScanData(intervals));
    // The numbers run from 0 to 7 and start again, as the standard orders them. With MCUs of 16 x
    // 16 the claimed picture has 4094 * 4094, about 16.8 million, and 300 intervals of 65535 make
    // 19.7 million, so the markers alone account for all of it.
    for (int i = 0; i < 300; ++i) emptyIntervals.append(char(0xFF)).append(char(0xD0 + i % 8));
    emptyIntervals += "\xff\xd9";
    const QSize preview(126, 143), viewer(1912, 1017);
    for (const QSize& fitInto : {preview, viewer}) {
      const char* where = fitInto == preview ? "preview" : "viewer";
      QTest::addRow("baseline 65500 x 65500, %s", where)
          << jpegtools::withFrameSize(baseline, 65500, 65500) << fitInto;
      QTest::addRow("progressive 9000 x 9000, %s", where)
          << jpegtools::withFrameSize(progressive, 9000, 9000) << fitInto;
      QTest::addRow("a scan per component, 9000 x 9000, %s", where)
          << jpegtools::withFrameSize(perComponent, 9000, 9000) << fitInto;
      QTest::addRow("a stray restart marker, 65500 x 65500, %s", where)
          << jpegtools::withFrameSize(strayRestart, 65500, 65500) << fitInto;
      QTest::addRow("empty restart intervals, 65500 x 65500, %s", where)
          << jpegtools::withFrameSize(emptyIntervals, 65500, 65500) << fitInto;
    }
  }
  void costsWhatTheDataHolds() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, fitInto);
    const QString name = QStringLiteral("claims.jpg");
    fixtures::writeFile(pathOf(name), bytes);
    LoadOptions options;
    options.fitInto = fitInto;
    options.drawnSize = true;
    options.progress = [](const QImage&, const QRect&) {};
    Picture p;
    // The file is written before this, so the cost measured is that of the load alone.
    const fixtures::Cost cost = fixtures::costOf(
        [&] { p = picture::loadPicture(hostPath(name), displayName(name), options); });
    QCOMPARE(p.image.size(), picture::fitRect(p.size, fitInto).size());
    QVERIFY(p.warnings > 0);
    // The bottom right corner comes last in the file's order. It has to be the exact fill colour,
    // which also shows that scaling to the drawn size leaves the grey unchanged.
    const QRgb bottom = p.image.pixel(p.image.width() - 1, p.image.height() - 1);
    QCOMPARE(bottom, kNotYetDecoded);
    // The coefficients of several scans are allocated (up to the whole budget), not touched.
    QVERIFY2(cost.peakMiB < fixtures::resident(16, picture::kDecodeBudget >> 20),
             qPrintable(QString::number(cost.peakMiB)));
    QVERIFY2(cost.cpuMs < fixtures::ceilingMs(200), qPrintable(QString::number(cost.cpuMs)));
  }

  // A damaged file loses a few restart intervals and shows the rest; past eight lost, the
  // rest of the data is not trusted. The file's first intervals (an MCU row each) hold no
  // data, only their markers.
  void toleratesEightCutIntervals_data() {
    QTest::addColumn<int>("emptyIntervals");
    QTest::addColumn<bool>("greyBottom");
    QTest::newRow("1 empty") << 1 << false;
    QTest::newRow("8 empty, the last allowed") << 8 << false;
    QTest::newRow("9 empty, one too many") << 9 << true;
  }
  void toleratesEightCutIntervals() {
    QFETCH(int, emptyIntervals);
    QFETCH(bool, greyBottom);
    // At 192 rows and 16 to an MCU row there are 12 intervals, so even with nine emptied the last
    // three still hold data. A grey bottom then means that the decoder gave up, not that the data
    // was gone.
    const QByteArray whole = fixtures::makeJpeg({.width = 64, .height = 192, .restartRows = 1});
    // Cut at the marker that ends the last empty interval: that marker and the ones before
    // it stay, the data before them goes.
    const qsizetype data = jpegtools::firstScanData(whole);
    qsizetype at = data;
    QByteArray markers;
    for (int i = 0; i < emptyIntervals; ++i) {
      // The numbers repeat after eight, so the ninth marker is 0xD0 again. Within scan data a 0xFF
      // that belongs to the data is followed by a zero byte, so the search stops at real markers
      // only.
      const char rst = char(0xD0 + i % 8);
      while (!(whole[at] == char(0xFF) && whole[at + 1] == rst)) ++at;
      markers.append(char(0xFF)).append(rst);
      at += 2;
    }
    const Picture p =
        load(QStringLiteral("intervals.jpg"), whole.left(data) + markers + whole.mid(at));
    QCOMPARE(p.image.size(), QSize(64, 192));
    // One warning for each empty interval, also in the row where the ninth ends the decode.
    QCOMPARE(p.warnings, emptyIntervals);
    const QRgb bottom = p.image.pixel(63, 191);
    if (greyBottom)
      QCOMPARE(bottom, kNotYetDecoded);
    else
      QVERIFY2(qBlue(bottom) < 100, qPrintable(describe(bottom)));  // the ground, blue 50
  }

  // Scans of a few bytes that each visit every block of a large picture (runs of empty
  // blocks) do not multiply its cost: the work stops where it passes what the file's bytes
  // account for, and the scans complete by then are the picture.
  void emptyScansDoNotMultiplyTheWork() {
    const QByteArray plain = jpegtools::flatProgressive(6000, 6000);
    // Its second scan: the first coefficients of the luminance, empty.
    const QByteArray repeated = jpegtools::withScans(plain, 100, 1);
    // Makes sure that the added scans are tiny; otherwise the extra work could be put down to
    // extra bytes.
    QVERIFY(repeated.size() - plain.size() < 20000);
    LoadOptions options;
    options.fitInto = QSize(126, 143);
    options.drawnSize = true;
    // Fills the picture given and returns the time, so that one run serves both the cost and the
    // checks on the result.
    const auto cpuOf = [&](const QByteArray& bytes, Picture& p) {
      return fixtures::costOf([&] { p = picture::loadPictureFromMemory(bytes, "x", options); })
          .cpuMs;
    };
    Picture plainPicture, repeatedPicture;
    // The two loads run one after the other, the plain one first, with the same options.
    const qint64 plainMs = cpuOf(plain, plainPicture),
                 repeatedMs = cpuOf(repeated, repeatedPicture);
    qInfo("the picture: %lld ms; with its empty scan repeated to 100 scans: %lld ms", plainMs,
          repeatedMs);
    QCOMPARE(plainPicture.warnings, 0);
    // The warning shows that the decode stopped early rather than working through the repeated
    // scans quickly.
    QVERIFY(repeatedPicture.warnings > 0);
    QCOMPARE(repeatedPicture.image.size(), plainPicture.image.size());
    // The bound follows the machine's own speed: a plain decode of 100 ms allows less than 170.
    // The 20 ms keep a very short one from failing on noise.
    QVERIFY2(repeatedMs < plainMs * 3 / 2 + 20, qPrintable(QString::number(repeatedMs)));
  }

  void stopsAfterAHundredScans_data() {
    QTest::addColumn<int>("scans");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<int>("passes");  // shown: after scans 1, 4, 16 and 64, and at the end
    QTest::newRow("100") << 100 << false << 0;
    // Four passes, after scans 1, 4, 16 and 64, and the finished picture. With 101 scans the same
    // four are shown, but the load fails before a fifth.
    QTest::newRow("100, incremental") << 100 << true << 5;
    QTest::newRow("101") << 101 << false << 0;
    QTest::newRow("101, incremental") << 101 << true << 4;
    QTest::newRow("5000") << 5000 << false << 0;
  }
  void stopsAfterAHundredScans() {
    QFETCH(int, scans);
    QFETCH(bool, progress);
    QFETCH(int, passes);
    const QByteArray bytes = jpegtools::withScans(fixtures::makeJpeg({.progressive = true}), scans);
    // Checks the generated file itself, so that a wrong number of scans cannot pass for a result
    // of the loader.
    QCOMPARE(jpegtools::scans(bytes).size(), scans);
    const QString name = QStringLiteral("scans.jpg");
    fixtures::writeFile(pathOf(name), bytes);
    int shown = 0;
    LoadOptions options;
    if (progress) options.progress = [&](const QImage&, const QRect&) { ++shown; };
    if (scans <= 100) {
      QCOMPARE(picture::loadPicture(hostPath(name), displayName(name), options).size,
               QSize(64, 48));
      QCOMPARE(shown, passes);
      return;
    }
    QCOMPARE(errorOf(name, options), "Файл " + QString::fromStdString(displayName(name)) +
                                         " повреждён или не является изображением JPEG: в нём "
                                         "больше 100 сканов");
    // The passes shown before the scan over the limit still count: the caller has already seen
    // them when the error comes.
    QCOMPARE(shown, passes);
  }

  // Rows appear as they are decoded; the rest is grey until then. Each call names the part
  // that changed (all of it at the first), and the last shows the finished picture.
  void showsRowsOfBaselineFiles_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("fitInto");
    QTest::addColumn<bool>("drawnSize");
    QTest::newRow("upright") << 0 << QSize() << false;
    QTest::newRow("upright at 1/4") << 0 << QSize(50, 40) << false;
    QTest::newRow("mirrored") << 2 << QSize() << false;
    // Rows are stored top down, but the orientation decides where they appear: 3 fills the picture
    // from the bottom, 6 from the right and 8 from the left.
    QTest::newRow("turned half round") << 3 << QSize() << false;
    QTest::newRow("turned a quarter") << 6 << QSize() << false;
    QTest::newRow("turned a quarter at 1/2") << 6 << QSize(80, 100) << false;
    QTest::newRow("turned a quarter anticlockwise") << 8 << QSize() << false;
    QTest::newRow("transposed, scaled to the drawn size") << 5 << QSize(70, 90) << true;
  }
  void showsRowsOfBaselineFiles() {
    QFETCH(int, orientation);
    QFETCH(QSize, fitInto);
    QFETCH(bool, drawnSize);
    const QByteArray bytes =
        fixtures::makeJpeg({.width = 200, .height = 160, .orientation = orientation});
    LoadOptions options;
    options.fitInto = fitInto;
    options.drawnSize = drawnSize;
    // Loaded without a callback first, which gives the reference and also leaves the file in place
    // for the second load.
    const QImage whole = load(QStringLiteral("rows.jpg"), bytes, options).image;
    QList<QImage> shown;
    QList<QRect> changed;
    options.progress = [&](const QImage& partial, const QRect& part) {
      // A deep copy, so that what is kept does not depend on an image that is still being filled.
      shown.append(partial.copy());
      changed.append(part);
    };
    QCOMPARE(picture::loadPicture(hostPath(QStringLiteral("rows.jpg")), "rows", options).image,
             whole);
    QVERIFY(shown.size() >= 4);
    QCOMPARE(changed.first(), whole.rect());
    QCOMPARE(shown.last(), whole);
    // Counts the finished pixels of the call before, since each call has to add some.
    qsizetype previousDone = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
      const QImage& partial = shown[i];
      QCOMPARE(partial.size(), whole.size());
      qsizetype done = 0, grey = 0;
      for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
          // Compared with the finished picture first, so a pixel whose final colour happens to be
          // the grey counts as done.
          if (partial.pixel(x, y) == whole.pixel(x, y))
            ++done;
          else if (partial.pixel(x, y) == kNotYetDecoded)
            ++grey;
          // Whoever repaints only the named part must not miss a change, so everything outside it
          // has to equal the previous call's picture.
          if (i > 0 && !changed[i].contains(x, y))
            QCOMPARE(partial.pixel(x, y), shown[i - 1].pixel(x, y));
        }
      }
      // No third kind of pixel is allowed: all 32000 of the upright 200 x 160 picture are either
      // final or still grey.
      QCOMPARE(done + grey, qsizetype(whole.width()) * whole.height());
      QVERIFY(done > previousDone);
      // Grey has to remain in every call but the last, so the finished picture is shown once and
      // not before the end.
      QCOMPARE(grey > 0, i < shown.size() - 1);
      if (i > 0) QVERIFY(changed[i] != whole.rect() && whole.rect().contains(changed[i]));
      previousDone = done;
    }
  }

  // Passes of a progressive file are whole, coarser pictures, shown after scans 1, 4, 16...
  void showsPassesOfProgressiveFiles_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("fitInto");
    QTest::addColumn<bool>("grayscale");
    QTest::addColumn<int>("passes");  // libjpeg's simple progression: 10 scans, 6 in grey
    QTest::newRow("upright") << 0 << QSize() << false << 2;
    QTest::newRow("at 1/4") << 0 << QSize(50, 40) << false << 2;
    // With 10 scans or with 6, the calls come after scans 1 and 4, as 16 is never reached; the
    // finished picture is not counted here.
    QTest::newRow("turned a quarter") << 6 << QSize() << false << 2;
    QTest::newRow("grayscale") << 0 << QSize() << true << 2;
  }
  void showsPassesOfProgressiveFiles() {
    QFETCH(int, orientation);
    QFETCH(QSize, fitInto);
    QFETCH(bool, grayscale);
    QFETCH(int, passes);
    const QByteArray bytes = fixtures::makeJpeg({.width = 200,
                                                 .height = 160,
                                                 .progressive = true,
                                                 .orientation = orientation,
                                                 .grayscale = grayscale});
    LoadOptions options;
    options.fitInto = fitInto;
    QList<QImage> shown;
    options.progress = [&](const QImage& partial, const QRect& changed) {
      shown.append(partial.copy());
      // A pass changes the picture everywhere. A failure in here leaves only the lambda: the load
      // goes on, but the test is marked as failed.
      QCOMPARE(changed, partial.rect());
    };
    const QImage whole = load(QStringLiteral("passes.jpg"), bytes, options).image;
    // 50 x 40 is a quarter of 200 x 160, which is two eighths.
    const int scale = fitInto.isEmpty() ? 8 : 2;
    QCOMPARE(whole, jpegtools::turned(jpegtools::plainDecode(bytes, scale), orientation));
    QCOMPARE(shown.size(), passes + 1);
    QCOMPARE(shown.last(), whole);
    // The corners and the middle: a pass that left any of these places grey or misplaced would
    // differ from the finished picture there.
    const QList<QPoint> probes = {{0, 0},
                                  {whole.width() - 1, 0},
                                  {0, whole.height() - 1},
                                  {whole.width() - 1, whole.height() - 1},
                                  {whole.width() / 2, whole.height() / 2}};
    for (const QImage& partial : shown) {
      QCOMPARE(partial.size(), whole.size());
      // The tolerance is wide because an early pass lacks the fine detail and the last bits of
      // precision.
      for (const QPoint& at : probes) {
        QVERIFY2(near(partial.pixel(at), QColor(whole.pixel(at)), 48),
                 qPrintable(describe(partial.pixel(at)) + QStringLiteral(" for ") +
                            describe(whole.pixel(at))));
      }
    }
  }

  void decodesOnSeveralThreadsAtOnce() {
    const QList<QByteArray> files = {
        fixtures::makeJpeg({.width = 640, .height = 480}),
        fixtures::makeJpeg({.width = 640, .height = 480, .progressive = true, .seed = 2}),
        fixtures::makeJpeg({.width = 480, .height = 640, .orientation = 8, .seed = 3}),
        fixtures::makeJpeg({.width = 300, .height = 200, .progressive = true, .grayscale = true}),
    };
    QList<QImage> expected;
    // Decoded one at a time before any thread starts, so the reference cannot suffer from what the
    // test looks for.
    for (const QByteArray& f : files) expected.append(picture::loadPictureFromMemory(f, "x").image);
    std::atomic<int> mismatches = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // t is captured by value because the loop changes it while the threads run; the rest is
      // shared by reference and outlives them.
      threads.emplace_back([&, t] {
        for (int round = 0; round < 5; ++round) {
          // Thread 2 decodes files 2, 3, 0, 1 and 2: each thread starts at a different file, and
          // five rounds over four files take in all of them.
          const int i = (t + round) % files.size();
          LoadOptions options;
          options.progress = [](const QImage&, const QRect&) {};
          // Differences are only counted here and checked after the join, so no test macro runs
          // outside the main thread.
          if (picture::loadPictureFromMemory(files[i], "x", options).image != expected[i])
            ++mismatches;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    QCOMPARE(mismatches.load(), 0);
  }

  void fitRect_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("control");
    QTest::addColumn<QRect>("drawn");
    QTest::newRow("wider") << QSize(800, 400) << QSize(400, 400) << QRect(0, 100, 400, 200);
    QTest::newRow("taller") << QSize(400, 800) << QSize(400, 400) << QRect(100, 0, 200, 400);
    // The width limits: 500 to 400 takes the height from 100 to 80, and (300 - 80) / 2 leaves 110
    // above.
    QTest::newRow("only wider") << QSize(500, 100) << QSize(400, 300) << QRect(0, 110, 400, 80);
    // 300 * 300 / 301 = 299.003 is cut to 299, and half of the remaining 101 to 50.
    QTest::newRow("taller by a pixel")
        << QSize(300, 301) << QSize(400, 300) << QRect(50, 0, 299, 300);
    // Both sides are too large, and the height needs the stronger reduction: 1000 * 300 / 900 =
    // 333 wide, with 167 / 2 = 83 to the left.
    QTest::newRow("both, height limits")
        << QSize(1000, 900) << QSize(500, 300) << QRect(83, 0, 333, 300);
    QTest::newRow("smaller, never enlarged")
        << QSize(100, 50) << QSize(400, 300) << QRect(150, 125, 100, 50);
    QTest::newRow("equal") << QSize(400, 300) << QSize(400, 300) << QRect(0, 0, 400, 300);
    QTest::newRow("odd, truncated") << QSize(333, 777) << QSize(100, 100) << QRect(29, 0, 42, 100);
    QTest::newRow("odd margins") << QSize(101, 51) << QSize(200, 200) << QRect(49, 74, 101, 51);
    QTest::newRow("photo into square")
        << QSize(1024, 768) << QSize(1000, 1000) << QRect(0, 125, 1000, 750);
    QTest::newRow("3x2 into 2x2") << QSize(3, 2) << QSize(2, 2) << QRect(0, 0, 2, 1);
    // 1 * 100 / 10000 would be cut to 0; a side is never less than one pixel here, so the picture
    // stays visible.
    QTest::newRow("1x10000") << QSize(1, 10000) << QSize(100, 100) << QRect(49, 0, 1, 100);
    QTest::newRow("10000x1") << QSize(10000, 1) << QSize(100, 100) << QRect(0, 49, 100, 1);
    // 6000 * 1017 / 4000 = 1525.5 is cut to 1525, and the margin is (1912 - 1525) / 2 = 193.
    QTest::newRow("24 MP into the viewer")
        << QSize(6000, 4000) << QSize(1912, 1017) << QRect(193, 0, 1525, 1017);
    // Without a picture or without room there is nothing to draw, and the result is a null
    // rectangle rather than a division by zero.
    QTest::newRow("no picture") << QSize() << QSize(100, 100) << QRect();
    QTest::newRow("empty control") << QSize(100, 100) << QSize(0, 0) << QRect();
  }
  void fitRect() {
    QFETCH(QSize, picture);
    QFETCH(QSize, control);
    QFETCH(QRect, drawn);
    // The local variable picture does not hide the namespace here, since a name before :: is
    // looked up only among namespaces and types.
    QCOMPARE(picture::fitRect(picture, control), drawn);
  }
};

QUILLORA_GUILESS_TEST_MAIN(TestPicture)
#include "test_picture.moc"

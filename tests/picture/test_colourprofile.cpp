// Colour profiles: a picture whose file carries an ICC profile is shown in sRGB; one
// without, or with a profile that cannot be used, is shown as it is stored.
#include <QColorSpace>
#include <QTemporaryDir>
#include <QtTest>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

#include "colourprofile.h"
#include "fixtures.h"
#include "guarded.h"
#include "jpegtools.h"
#include "picture.h"

using picture::LoadOptions;

namespace {

// A picture of one colour, with the profile (when there is one) written by libjpeg.
QByteArray flatJpeg(QRgb colour, const QByteArray& profile, bool progressive = false) {
  return fixtures::makeJpeg({.width = 160,
                             .height = 120,
                             .progressive = progressive,
                             .quality = 100,
                             .flat = colour & 0xffffff,
                             .iccProfile = profile});
}

// An APP2 marker holding one chunk of a profile, as libjpeg writes them.
QByteArray iccChunk(int number, int count, const QByteArray& data) {
  return QByteArray("ICC_PROFILE", 12) + char(number) + char(count) + data;
}

QByteArray adobeRgb() { return QColorSpace(QColorSpace::AdobeRgb).iccProfile(); }

// The profile with a big-endian 32-bit field overwritten.
QByteArray patched(QByteArray profile, int offset, quint32 value) {
  for (int i = 0; i < 4; ++i) profile[offset + i] = char(value >> (24 - 8 * i));
  return profile;
}

// The profile padded with zeros to the given size, its header saying so.
QByteArray paddedTo(const QByteArray& profile, int size) {
  return patched(profile + QByteArray(size - profile.size(), '\0'), 0, quint32(size));
}

bool near(QRgb pixel, QRgb expected, int tolerance) {
  return std::abs(qRed(pixel) - qRed(expected)) <= tolerance &&
         std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance &&
         std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

QString describe(QRgb p) {
  return QStringLiteral("(%1, %2, %3)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p));
}

// Every pixel of the image near the colour, or else the grey of rows not yet decoded
// when that is allowed.
bool allNear(const QImage& image, QRgb colour, int tolerance, bool orGrey = false) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!near(image.pixel(x, y), colour, tolerance) &&
          !(orGrey && image.pixel(x, y) == 0xff808080))
        return false;
  return true;
}

const QRgb kAdobeRed = qRgb(218, 0, 0);  // pure red in Adobe RGB: out of sRGB's reach
const QRgb kAdobeRedInSrgb = qRgb(254, 0, 0);

}  // namespace

class TestColourProfile : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  picture::Picture load(const QByteArray& bytes, const LoadOptions& options = {}) {
    const QString path = dir_.filePath(QStringLiteral("colour.jpg"));
    fixtures::writeFile(path, bytes);
    return picture::loadPicture(QFile::encodeName(path).toStdString(), "D:\\colour.jpg", options);
  }

 private Q_SLOTS:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void convertsOnlyWhatNeedsIt_data() {
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<bool>("converts");
    QTest::newRow("Adobe RGB") << adobeRgb() << true;
    QTest::newRow("Display P3") << QColorSpace(QColorSpace::DisplayP3).iccProfile() << true;
    QTest::newRow("sRGB: nothing to do") << QColorSpace(QColorSpace::SRgb).iccProfile() << false;
    QTest::newRow("none") << QByteArray() << false;
    QTest::newRow("not a profile") << QByteArray(3000, '\x5a') << false;
    QTest::newRow("cut in half") << adobeRgb().left(adobeRgb().size() / 2) << false;
    QTest::newRow("header larger than the data") << patched(adobeRgb(), 0, 0xffffffff) << false;
    QTest::newRow("billions of tags") << patched(adobeRgb(), 128, 0x7fffffff) << false;
    QTest::newRow("a tag beyond the end") << patched(adobeRgb(), 136, 0xfffffff0) << false;
    QTest::newRow("too large to be worth reading") << paddedTo(adobeRgb(), 2 << 20) << false;
  }
  void convertsOnlyWhatNeedsIt() {
    QFETCH(QByteArray, profile);
    QFETCH(bool, converts);
    QCOMPARE(picture::ToSrgb::fromIccProfile(profile).has_value(), converts);
  }

  // The one Adobe RGB red, in each way a picture is decoded and shown.
  void showsWideGamutColours_data() {
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<QSize>("fitInto");
    QTest::addColumn<bool>("incremental");
    QTest::newRow("baseline") << false << QSize() << false;
    QTest::newRow("progressive") << true << QSize() << false;
    QTest::newRow("scaled to the drawn size") << false << QSize(70, 70) << false;
    QTest::newRow("shown as it comes") << false << QSize(70, 70) << true;
    QTest::newRow("progressive, shown as it comes") << true << QSize(70, 70) << true;
  }
  void showsWideGamutColours() {
    QFETCH(bool, progressive);
    QFETCH(QSize, fitInto);
    QFETCH(bool, incremental);
    LoadOptions options;
    options.fitInto = fitInto;
    options.drawnSize = !fitInto.isEmpty();
    QList<QImage> shown;
    if (incremental)
      options.progress = [&](const QImage& partial, const QRect& changed) {
        shown.append(partial.copy(changed));
      };
    const QImage image = load(flatJpeg(kAdobeRed, adobeRgb(), progressive), options).image;
    QVERIFY2(allNear(image, kAdobeRedInSrgb, 2), qPrintable(describe(image.pixel(0, 0))));
    // What incremental display showed was in the screen's colours too.
    for (const QImage& part : shown)
      QVERIFY2(allNear(part, kAdobeRedInSrgb, 2, true), qPrintable(describe(part.pixel(0, 0))));
  }

  // A profile that cannot be used never fails the load: the picture shows as stored.
  void showsAsStoredWhenTheProfileIsUnusable_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("asStored");
    const QByteArray plain = flatJpeg(kAdobeRed, {});
    QTest::newRow("no profile") << plain << plain;
    QTest::newRow("an sRGB profile")
        << flatJpeg(kAdobeRed, QColorSpace(QColorSpace::SRgb).iccProfile()) << plain;
    QTest::newRow("not a profile") << flatJpeg(kAdobeRed, QByteArray(3000, '\x5a')) << plain;
    QTest::newRow("billions of tags")
        << flatJpeg(kAdobeRed, patched(adobeRgb(), 128, 0x7fffffff)) << plain;
    QTest::newRow("too large") << flatJpeg(kAdobeRed, paddedTo(adobeRgb(), 2 << 20)) << plain;
    QTest::newRow("one chunk of two")
        << jpegtools::withSegmentFirst(plain, JPEG_APP0 + 2, iccChunk(1, 2, adobeRgb())) << plain;
    QTest::newRow("chunk numbers that do not add up")
        << jpegtools::withSegmentFirst(
               jpegtools::withSegmentFirst(plain, JPEG_APP0 + 2, iccChunk(1, 2, adobeRgb())),
               JPEG_APP0 + 2, iccChunk(1, 2, adobeRgb()))
        << plain;
    // The junk comes first: a later piece of the same number does not replace it.
    QTest::newRow("a junk piece 1 of 1, then the real one")
        << jpegtools::withSegmentFirst(
               jpegtools::withSegmentFirst(plain, JPEG_APP0 + 2, iccChunk(1, 1, adobeRgb())),
               JPEG_APP0 + 2, iccChunk(1, 1, QByteArray(3000, '\x5a')))
        << plain;
    // Qt reads no CMYK profiles: CMYK pictures keep their own conversion.
    const unsigned char cmyk[4] = {0x10, 0xc0, 0xd0, 0x08};
    const QByteArray flatCmyk = jpegtools::flatCmykJpeg(cmyk, false, true);
    QTest::newRow("CMYK with a profile")
        << jpegtools::withSegmentFirst(flatCmyk, JPEG_APP0 + 2, iccChunk(1, 1, adobeRgb()))
        << flatCmyk;
  }
  void showsAsStoredWhenTheProfileIsUnusable() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, asStored);
    const QImage expected = load(asStored).image;
    QCOMPARE(load(bytes).image, expected);
  }
};

QUILLORA_GUILESS_TEST_MAIN(TestColourProfile)
#include "test_colourprofile.moc"

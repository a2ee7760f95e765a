// The Russian texts of the picture layer's errors: one row for each, naming the file in
// the drive form the user knows, set apart from the sentence; and what libjpeg finds
// wrong with damaged files the tests make, each said in Russian.
#include <QtTest>
#include <cerrno>
#include <system_error>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "errors.h"
#include "fixtures.h"
#include "guarded.h"
#include "jpegtools.h"
#include "picture.h"

using picture::Fault;
using picture::PictureError;

// Checks the exact Russian text of a PictureError in two ways. One group of rows builds the
// exception directly from a fault and either an error number or a detail string. The other writes
// a JPEG damaged at chosen bytes to a temporary folder, loads it through picture::loadPicture and
// compares the text of the exception thrown. The damaged files come from one baseline and one
// progressive picture, cut, spliced or patched at offsets counted inside a marker segment. Both
// groups expect the display name, not the path on disk, between the isolates.
Q_DECLARE_METATYPE(Fault)

namespace {

// The isolates are part of the expected text only; the tests pass the bare name to PictureError
// and loadPicture, which have to add them.
const QString kFile = QStringLiteral("\u2068D:\\Фото\\a.jpg\u2069");  // as the texts show it

// The file with the byte at offset, counted from the 0xFF of its first segment of the
// marker, set to value.
QByteArray patched(QByteArray jpeg, int marker, int offset, int value) {
  // Offset 1 is the marker's code, 2 and 3 its big-endian length, and the payload starts at 4. The
  // array is taken by value, so the caller's picture stays whole for the next row.
  jpeg[jpegtools::segmentOf(jpeg, marker) + offset] = char(value);
  return jpeg;
}

QByteArray segment(const QByteArray& jpeg, int marker) {
  // The length field counts its own two bytes but not the two of the marker, hence the 2 added: a
  // length of 17 gives 19 bytes. Without the uchar casts a length byte of 0x80 or more could turn
  // negative.
  const qsizetype at = jpegtools::segmentOf(jpeg, marker);
  return jpeg.mid(at, 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3])));
}

}  // namespace

class TestErrors : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private Q_SLOTS:
  // When this check fails, Qt Test runs none of the test functions, so the file tests do not go on
  // without a folder.
  void initTestCase() { QVERIFY(dir_.isValid()); }

  // A row fills either detail or error: a number other than 0 selects the constructor that takes a
  // number, and 0 the one that takes the detail. Plain literals streamed into a row become
  // QString, as the columns need.
  void texts_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    const QString open = "Не удалось открыть файл " + kFile + ": ";
    const QString load = "Не удалось загрузить файл " + kFile + ": ";
    const QString read = "Не удалось прочитать файл " + kFile + ": ";
    QTest::newRow("not found") << Fault::Open << QString() << ENOENT << open + "файл не найден";
    QTest::newRow("no permission") << Fault::Open << QString() << EACCES << open + "нет доступа";
    // EPERM has to read the same as EACCES, just as ENFILE further down shares its words with
    // EMFILE.
    QTest::newRow("not permitted") << Fault::Open << QString() << EPERM << open + "нет доступа";
    QTest::newRow("path too long")
        << Fault::Open << QString() << ENAMETOOLONG << open + "слишком длинный путь";
    QTest::newRow("link loop") << Fault::Open << QString() << ELOOP
                               << open + "слишком много символических ссылок";
    QTest::newRow("through a file")
        << Fault::Open << QString() << ENOTDIR << open + "часть пути не является папкой";
    QTest::newRow("socket") << Fault::Open << QString() << ENXIO
                            << open + "нет такого устройства или адреса";
    QTest::newRow("too many open files")
        << Fault::Open << QString() << EMFILE << open + "открыто слишком много файлов";
    QTest::newRow("system out of files")
        << Fault::Open << QString() << ENFILE << open + "открыто слишком много файлов";
    QTest::newRow("no kernel memory")
        << Fault::Open << QString() << ENOMEM << open + "не хватает памяти";
    // Others in the system's own words, after their number.
    QTest::newRow("another errno")
        << Fault::Open << QString() << EROFS
        << open + "системная ошибка " + QString::number(EROFS) + " (" +
               QString::fromStdString(std::generic_category().message(EROFS)) + ")";
    QTest::newRow("not a regular file")
        << Fault::NotRegularFile << QString() << 0 << open + "это не обычный файл";
    QTest::newRow("no such drive")
        << Fault::NoSuchDrive << QString() << 0 << open + "нет такого диска";
    // The extension is set in isolates of its own, dot included, because it comes from the file
    // name as well.
    QTest::newRow("unknown extension") << Fault::UnknownExtension << ".png" << 0
                                       << load + "неизвестное расширение «\u2068.png\u2069»";
    // An empty detail selects different words here, rather than the sentence above with nothing
    // between its quotes.
    QTest::newRow("no extension") << Fault::UnknownExtension << QString() << 0
                                  << load + "у имени нет расширения";
    QTest::newRow("file too large")
        << Fault::FileTooLarge << "256" << 0 << "Файл " + kFile + " слишком большой: больше 256 МБ";
    QTest::newRow("grew too large")
        << Fault::GrewTooLarge << "256" << 0
        << "Файл " + kFile + " слишком большой: пока он читался, он вырос больше 256 МБ";
    QTest::newRow("too many pixels")
        << Fault::TooManyPixels << "60000 x 60000" << 0
        << "Изображение в файле " + kFile + " слишком большое: 60000 x 60000 точек";
    QTest::newRow("too much memory")
        << Fault::TooMuchMemory << "769" << 0
        << "Изображение в файле " + kFile + " слишком большое: для него нужно 769 МБ памяти";
    QTest::newRow("no memory") << Fault::NoMemory << "9000 x 9000" << 0
                               << "Не хватает памяти для изображения из файла " + kFile +
                                      " (9000 x 9000 точек)";
    QTest::newRow("empty") << Fault::Empty << QString() << 0 << "Файл " + kFile + " пуст";
    // What no damaged file gives (here, a misuse of the library) has the generic reason.
    QTest::newRow("damaged, a message of no reason of its own")
        << Fault::Damaged << QString() << int(JERR_BAD_STATE) << load + "файл повреждён";
    QTest::newRow("too many scans")
        << Fault::TooManyScans << "100" << 0 << load + "в файле больше 100 сканов";
    QTest::newRow("read error") << Fault::Read << QString() << EIO << read + "ошибка ввода-вывода";
  }
  void texts() {
    QFETCH(Fault, fault);
    QFETCH(QString, detail);
    QFETCH(int, error);
    QFETCH(QString, text);
    const std::string name = "D:\\Фото\\a.jpg";
    // A row with both a number and a detail would lose its detail here.
    const PictureError e =
        error ? PictureError(fault, name, error) : PictureError(fault, name, detail.toStdString());
    QCOMPARE(QString::fromUtf8(e.what()), text);
    QCOMPARE(e.fault(), fault);
  }

  // Between the isolates the name goes in byte for byte, whatever it holds.
  void keepsTheNameAsItIs() {
    // The byte 0xFF is not valid in UTF-8, and the tags would show any escaping. The escape \xff
    // ends at the "<"; a hexadecimal digit in its place would be read as part of it.
    const std::string name = "D:\\<b>x\xff</b>.jpg";
    // Compared as bytes, because a conversion to QString would replace the invalid byte and hide a
    // change to it.
    const std::string text = PictureError(Fault::Empty, name).what();
    QCOMPARE(text, "Файл \u2068" + name + "\u2069 пуст");
  }

  // One row for each message of libjpeg that has a reason of its own, from a file damaged
  // the way that gives it.
  void damagedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray good = fixtures::makeJpeg({});  // 4:2:0, one scan
    const QByteArray progressive = fixtures::makeJpeg({.progressive = true});
    const int sof = 0xC0, dht = 0xC4, dqt = 0xDB, sos = 0xDA;
    // SOF: length, precision at 4, height, width, components at 9, then each component's
    // id, sampling factors and quantization table. SOS: components at 4, each one's id
    // and tables, then the spectral selection and the approximation.
    const auto sampled = [&](int y, int cb, int cr) {
      // The sampling bytes lie three apart, one for each component, with the horizontal factor in
      // the high four bits and the vertical one in the low: 0x31 is 3 by 1.
      return patched(patched(patched(good, sof, 11, y), sof, 14, cb), sof, 17, cr);
    };
    // The offset just past the frame header, where a second copy of it can be put in.
    const qsizetype afterFrame = jpegtools::segmentOf(good, sof) + segment(good, sof).size();
    QTest::newRow("not a JPEG") << QByteArray("hello\n") << "это не изображение JPEG";
    QTest::newRow("only the start of the picture") << good.left(2) << "в файле нет изображения";
    QTest::newRow("cut before the scan")
        << good.left(jpegtools::segmentOf(good, sos)) << "файл обрывается до данных изображения";
    // 0xE5 is an application segment, which a decoder skips, so the scan arrives with no frame
    // header before it.
    QTest::newRow("the frame made another segment")
        << patched(good, sof, 1, 0xE5) << "данные изображения идут раньше его описания";
    QTest::newRow("two frames") << good.left(afterFrame) + segment(good, sof) + good.mid(afterFrame)
                                << "в файле два описания изображения";
    QTest::newRow("two starts") << good.left(2) + "\xFF\xD8" + good.mid(2)
                                << "в файле два начала изображения";
    // Three components need 8 + 3 * 3 = 17 bytes; the length now says 18.
    QTest::newRow("frame length") << patched(good, sof, 3,
                                             uchar(good[jpegtools::segmentOf(good, sof) + 3]) + 1)
                                  << "неверная длина служебного блока";
    QTest::newRow("unknown marker") << patched(good, dqt, 1, 0x02) << "неизвестный служебный блок";
    // Offset 5 is the number of one-bit codes, of which there can be no more than two; the row
    // claims 255.
    QTest::newRow("Huffman table")
        << patched(good, dht, 5, 0xFF) << "повреждена таблица кодов Хаффмана";
    QTest::newRow("Huffman table number")
        << patched(good, dht, 4, 0x05) << "неверный номер таблицы кодов Хаффмана";
    // Offset 6 names the tables of the scan's first component: 0x22 asks for DC table 2 and AC
    // table 2.
    QTest::newRow("Huffman table not defined")
        << patched(good, sos, 6, 0x22) << "нет нужной таблицы кодов Хаффмана";
    QTest::newRow("quantization table number")
        << patched(good, dqt, 4, 0x0F) << "неверный номер таблицы квантования";
    QTest::newRow("quantization table not defined")
        << patched(good, sof, 12, 3) << "нет нужной таблицы квантования";
    // The bytes of the Huffman table are now read as the index and value pairs of an arithmetic
    // conditioning segment.
    QTest::newRow("Huffman table made an arithmetic one")
        << patched(good, dht, 1, 0xCC) << "повреждена таблица арифметического кодирования";
    QTest::newRow("scan of no component")
        << patched(good, sos, 5, 9) << "скан ссылается на несуществующую составляющую цвета";
    // Past the count at 4 and three pairs of id and tables comes the first coefficient, at 11. A
    // progressive scan that starts at coefficient 1 may hold only one component, and this one has
    // three.
    QTest::newRow("progression") << patched(progressive, sos, 5 + 2 * 3, 1)
                                 << "неверные параметры прогрессивного скана";
    QTest::newRow("sampling factor 5")
        << sampled(0x55, 0x11, 0x11) << "неверная субдискретизация цвета";
    // Each component takes 4 * 4 = 16 blocks, 48 in an MCU, where the standard allows 10 in an
    // interleaved scan.
    QTest::newRow("sampling too large")
        << sampled(0x44, 0x44, 0x44) << "слишком сильная субдискретизация цвета";
    // The largest horizontal factor is 3, so a component with 2 would have to be widened one and a
    // half times.
    QTest::newRow("fractional sampling")
        << sampled(0x31, 0x21, 0x11) << "дробная субдискретизация цвета не поддерживается";
    QTest::newRow("width 0") << jpegtools::withFrameSize(good, 0, 48)
                             << "ширина или высота изображения равна нулю";
    QTest::newRow("width 65535") << jpegtools::withFrameSize(good, 65535, 48)
                                 << "сторона изображения больше 65500 точек";
    QTest::newRow("12-bit") << patched(good, sof, 4, 12) << "неподдерживаемая разрядность данных";
    QTest::newRow("lossless") << patched(good, sof, 1, 0xC3)
                              << "неподдерживаемый способ сжатия JPEG";
    QTest::newRow("two components")
        << jpegtools::twoComponentJpeg() << "неподдерживаемое цветовое пространство";
  }
  void damagedFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = dir_.filePath(QStringLiteral("a.jpg"));
    fixtures::writeFile(path, bytes);
    // Stays empty when the load throws nothing, and the comparison at the end then fails.
    QString text;
    try {
      picture::loadPicture(path.toStdString(), "D:\\Фото\\a.jpg");
    } catch (const PictureError& e) {
      // Copied out here because the exception is gone once the handler ends.
      text = QString::fromUtf8(e.what());
      QCOMPARE(e.fault(), Fault::Damaged);
    }
    QCOMPARE(text, "Не удалось загрузить файл " + kFile + ": " + reason);
  }
};

QUILLORA_GUILESS_TEST_MAIN(TestErrors)
#include "test_errors.moc"

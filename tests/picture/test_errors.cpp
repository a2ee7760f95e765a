// The Russian texts of the picture layer's errors: one row for each, naming the file in
// the drive form the user knows.
#include <QtTest>
#include <cerrno>
#include <system_error>

#include "errors.h"

using picture::Fault;
using picture::PictureError;

Q_DECLARE_METATYPE(Fault)

class TestErrors : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void texts_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    const QString open = QStringLiteral("Не удалось открыть файл D:\\Фото\\a.jpg: ");
    const QString read = QStringLiteral("Не удалось прочитать файл D:\\Фото\\a.jpg: ");
    const QString damaged =
        QStringLiteral("Файл D:\\Фото\\a.jpg повреждён или не является изображением JPEG");
    QTest::newRow("not found") << Fault::Open << QString() << ENOENT << open + "файл не найден";
    QTest::newRow("no permission") << Fault::Open << QString() << EACCES << open + "нет доступа";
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
    QTest::newRow("unknown extension")
        << Fault::UnknownExtension << ".png" << 0
        << "Не удалось загрузить файл D:\\Фото\\a.jpg: неизвестное расширение «.png»";
    QTest::newRow("no extension")
        << Fault::UnknownExtension << QString() << 0
        << "Не удалось загрузить файл D:\\Фото\\a.jpg: у имени нет расширения";
    QTest::newRow("file too large") << Fault::FileTooLarge << "256" << 0
                                    << "Файл D:\\Фото\\a.jpg слишком большой: больше 256 МБ";
    QTest::newRow("grew too large")
        << Fault::GrewTooLarge << "256" << 0
        << "Файл D:\\Фото\\a.jpg слишком большой: пока он читался, он вырос больше 256 МБ";
    QTest::newRow("too many pixels")
        << Fault::TooManyPixels << "60000 x 60000" << 0
        << "Изображение в файле D:\\Фото\\a.jpg слишком большое: 60000 x 60000 точек";
    QTest::newRow("too much memory")
        << Fault::TooMuchMemory << "769" << 0
        << "Изображение в файле D:\\Фото\\a.jpg слишком большое: для него нужно 769 МБ памяти";
    QTest::newRow("no memory")
        << Fault::NoMemory << "9000 x 9000" << 0
        << "Не хватает памяти для изображения из файла D:\\Фото\\a.jpg (9000 x 9000 точек)";
    QTest::newRow("empty") << Fault::Empty << QString() << 0 << "Файл D:\\Фото\\a.jpg пуст";
    QTest::newRow("damaged") << Fault::Damaged << "Not a JPEG file: starts with 0x68 0x65" << 0
                             << damaged + " (Not a JPEG file: starts with 0x68 0x65)";
    QTest::newRow("too many scans")
        << Fault::TooManyScans << "100" << 0 << damaged + ": в нём больше 100 сканов";
    QTest::newRow("read error") << Fault::Read << QString() << EIO << read + "ошибка ввода-вывода";
  }
  void texts() {
    QFETCH(Fault, fault);
    QFETCH(QString, detail);
    QFETCH(int, error);
    QFETCH(QString, text);
    const std::string name = "D:\\Фото\\a.jpg";
    const PictureError e =
        error ? PictureError(fault, name, error) : PictureError(fault, name, detail.toStdString());
    QCOMPARE(QString::fromUtf8(e.what()), text);
    QCOMPARE(e.fault(), fault);
  }

  // The name goes into the text byte for byte, whatever it holds.
  void keepsTheNameAsItIs() {
    const std::string name = "D:\\<b>x\xff</b>.jpg";
    const std::string text = PictureError(Fault::Empty, name).what();
    QCOMPARE(text, "Файл " + name + " пуст");
  }
};

QTEST_GUILESS_MAIN(TestErrors)
#include "test_errors.moc"

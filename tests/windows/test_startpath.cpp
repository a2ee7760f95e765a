// The program started on a folder or a file (quillora PATH): the windows start at drive
// D: as always, then go to PATH as the path box would, with the open of a file served.
#include "fixtures.h"
#include "program.h"
#include "startpath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using fixtures::items;

class TestStartPath : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> d_, e_, outside_;

  // Host paths of the table: %D, %E and %O stand for the two drives' roots and a folder
  // on no drive; anything else is relative to the working folder.
  std::string host(QByteArray path) const {
    path.replace("%D", QFile::encodeName(d_->path()));
    path.replace("%E", QFile::encodeName(e_->path()));
    path.replace("%O", QFile::encodeName(outside_->path()));
    return path.toStdString();
  }
  void jpeg(const std::string& path, QSize size) const {
    const QByteArray bytes = fixtures::makeJpeg({.width = size.width(), .height = size.height()});
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
  }

 private Q_SLOTS:
  void init() {
    d_ = std::make_unique<QTemporaryDir>();
    e_ = std::make_unique<QTemporaryDir>(d_->filePath("mnt-XXXXXX"));  // a drive inside D:
    outside_ = std::make_unique<QTemporaryDir>();
    qputenv("QUILLORA_DRIVES",
            "D=" + QFile::encodeName(d_->path()) + ";E=" + QFile::encodeName(e_->path()));
    for (const char* folder : {"%D/Photos", "%D/Photos/2005", "%D/\xff\xfe", "%E/sd"})
      QVERIFY(::mkdir(host(folder).c_str(), 0755) == 0);
    jpeg(host("%D/a.jpg"), {10, 10});
    jpeg(host("%D/Photos/Cat.jpg"), {120, 80});
    jpeg(host("%D/Photos/other.jpg"), {10, 10});
    jpeg(host("%D/Photos/ro.jpg"), {90, 60});
    QVERIFY(::chmod(host("%D/Photos/ro.jpg").c_str(), 0444) == 0);
    fixtures::writeFile(d_->filePath("Photos/notes.txt"), "notes");
    jpeg(host("%D/Photos/2005/sea.jpg"), {70, 50});
    jpeg(host("%D/Photos/2005/x\\..\\sea.jpg"), {40, 30});
    jpeg(host("%D/\xff\xfe/\xe9t\xe9.jpg"), {30, 40});
    jpeg(host("%E/sd/card.jpg"), {50, 30});
    jpeg(host("%O/away.jpg"), {10, 10});
    QDir::setCurrent(d_->filePath("Photos"));
  }
  void cleanup() {
    fixtures::stopProgram();
    QDir::setCurrent(QDir::tempPath());
    // QDir cannot remove what it cannot name.
    QVERIFY(::unlink(host("%D/\xff\xfe/\xe9t\xe9.jpg").c_str()) == 0);
    QVERIFY(::rmdir(host("%D/\xff\xfe").c_str()) == 0);
    e_.reset();
    d_.reset();
  }

  void start_data() {
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QByteArray>("current");  // CurrentPath afterwards, also the one history entry
    QTest::addColumn<QByteArray>("opened");   // the file the viewer opened on, or empty
    QTest::addColumn<QSize>("picture");       // its size
    QTest::addColumn<QString>("message");     // the box shown, or empty
    const QByteArray photos = "D:\\Photos\\";
    QTest::newRow("file") << QByteArray("%D/Photos/Cat.jpg") << photos << QByteArray("Cat.jpg")
                          << QSize(120, 80) << "";
    QTest::newRow("read-only file opens too")
        << QByteArray("%D/Photos/ro.jpg") << photos << QByteArray("ro.jpg") << QSize(90, 60) << "";
    QTest::newRow("other file lists its folder")
        << QByteArray("%D/Photos/notes.txt") << photos << QByteArray() << QSize() << "";
    QTest::newRow("folder") << QByteArray("%D/Photos") << photos << QByteArray() << QSize() << "";
    QTest::newRow("folder with slash")
        << QByteArray("%D/Photos/") << photos << QByteArray() << QSize() << "";
    QTest::newRow("drive root") << QByteArray("%D") << QByteArray("D:\\") << QByteArray() << QSize()
                                << "";
    QTest::newRow("relative file") << QByteArray("2005/sea.jpg") << QByteArray("D:\\Photos\\2005\\")
                                   << QByteArray("sea.jpg") << QSize(70, 50) << "";
    QTest::newRow("relative folder with dots")
        << QByteArray("../Photos/./2005/..") << photos << QByteArray() << QSize() << "";
    QTest::newRow("a backslash in the name")
        << QByteArray("%D/Photos/2005/x\\..\\sea.jpg") << QByteArray("D:\\Photos\\2005\\")
        << QByteArray("x\uF05C..\uF05Csea.jpg") << QSize(40, 30) << "";
    QTest::newRow("deepest drive") << QByteArray("%E/sd/card.jpg") << QByteArray("E:\\sd\\")
                                   << QByteArray("card.jpg") << QSize(50, 30) << "";
    QTest::newRow("not UTF-8") << QByteArray("%D/\xff\xfe/\xe9t\xe9.jpg")
                               << QByteArray("D:\\\xff\xfe\\") << QByteArray("\xe9t\xe9.jpg")
                               << QSize(30, 40) << "";
    QTest::newRow("on no drive")
        << QByteArray("%O/away.jpg") << QByteArray() << QByteArray() << QSize()
        << "Не удалось открыть «\u2068%1\u2069»: он не лежит ни на одном диске";
    QTest::newRow("missing") << QByteArray("%D/Photos/gone.jpg") << QByteArray() << QByteArray()
                             << QSize()
                             << "Не удалось открыть «\u2068%1\u2069»: такого файла или папки нет";
    QTest::newRow("empty") << QByteArray("") << QByteArray() << QByteArray() << QSize()
                           << "Не удалось открыть «\u2068%1\u2069»: такого файла или папки нет";
  }
  void start() {
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, opened);
    QFETCH(QSize, picture);
    QFETCH(QString, message);
    fixtures::startProgram();
    QCOMPARE(CurrentPath, std::string("D:\\"));
    QCOMPARE(Form1->ComboBox1->Count(), 0);

    fixtures::BoxAnswerer boxes;
    const std::string path = host(argument);
    OpenStartPath(path);

    if (!message.isEmpty()) {
      // Named as given, and the program goes on at D:\ with nothing typed.
      QCOMPARE(boxes.texts, QStringList{message.arg(QFile::decodeName(path.c_str()))});
      QCOMPARE(CurrentPath, std::string("D:\\"));
      QCOMPARE(items(Form1->ListBox2), QStringList{"a.jpg"});
      QCOMPARE(Form1->ComboBox1->Count(), 0);
      QVERIFY(!Form2->isVisible());
      return;
    }
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(CurrentPath, current.toStdString());
    QCOMPARE(Form1->ComboBox1->Text(), current.toStdString());
    QCOMPARE(Form1->ComboBox1->Count(), 1);  // as if typed and entered
    QCOMPARE(Form1->ComboBox1->Item(0), current.toStdString());
    QCOMPARE(PreviousPath, std::string("D:\\"));
    if (opened.isEmpty()) {
      QCOMPARE(Form1->ListBox2->ItemIndex(), -1);
      QVERIFY(!Form2->isVisible());
      return;
    }
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
    QCOMPARE(Form1->ListBox2->Item(Form1->ListBox2->ItemIndex()), opened.toStdString());
    QCOMPARE(ViewerIndex, Form1->ListBox2->ItemIndex());
    QCOMPARE(Form2->Image1->PictureSize(), picture);
    QCOMPARE(Form2->windowTitle(), QString::fromStdString((current + opened).toStdString()));
  }

  // As the program entry does it: asked before the main window is drawn, it goes there
  // once it is, and the viewer comes up over it.
  void goesThereOnceTheMainWindowIsDrawn() {
    fixtures::createForms();
    OpenStartPath(host("%D/Photos/Cat.jpg"));
    Form1->Show();
    QCOMPARE(CurrentPath, std::string("D:\\"));
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
    QCOMPARE(CurrentPath, std::string("D:\\Photos\\"));
    QCOMPARE(Form2->Image1->PictureSize(), QSize(120, 80));
  }
};

QUILLORA_TEST_MAIN(TestStartPath)
#include "test_startpath.moc"

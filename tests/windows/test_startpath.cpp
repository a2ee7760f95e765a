// The program's command line: the answers that end it at once, and the folder or file it
// starts on (quillora PATH): the windows start at drive D: as always, then go to PATH as
// the path box would, with the open of a file served.
#include "commandline.h"
#include "fileevents.h"
#include "fixtures.h"
#include "program.h"
#include "startpath.h"

#include <QDir>
#include <QScreen>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "ahead.h"
#include "picture.h"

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
    for (const char* folder : {"%D/Photos", "%D/Photos/2005", "%D/\xff\xfe", "%D/my photos", "%E/sd"})
      QVERIFY(::mkdir(host(folder).c_str(), 0755) == 0);
    jpeg(host("%D/a.jpg"), {10, 10});
    jpeg(host("%D/Photos/Cat.jpg"), {120, 80});
    jpeg(host("%D/Photos/other.jpg"), {10, 10});
    jpeg(host("%D/Photos/ro.jpg"), {90, 60});
    QVERIFY(::chmod(host("%D/Photos/ro.jpg").c_str(), 0444) == 0);
    fixtures::writeFile(d_->filePath("Photos/notes.txt"), "notes");
    jpeg(host("%D/Photos/x.jpeg"), {10, 10});
    jpeg(host("%D/Photos/x.JPE"), {10, 10});
    fixtures::writeFile(d_->filePath("Photos/shot.png"), "\x89PNG\r\n\x1a\n");
    jpeg(host("%D/my photos/sea & sky.jpg"), {40, 20});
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
    QTest::addColumn<QList<QByteArray>>("arguments");  // as Qt leaves them, the name left out
    QTest::addColumn<int>("status");         // the status the program ends with at once, or -1
    QTest::addColumn<QByteArray>("out");     // the start of what goes to standard output
    QTest::addColumn<QByteArray>("err");     // standard error
    QTest::addColumn<QByteArray>("current");  // CurrentPath afterwards, also the one history entry
    QTest::addColumn<QByteArray>("opened");   // the file the viewer opened on, or empty
    QTest::addColumn<QSize>("picture");       // its size
    QTest::addColumn<QStringList>("boxes");   // the boxes shown; %1 is the first argument
    QTest::addColumn<QByteArray>("pending");  // PendingFileName afterwards, with OpenPending set
    using Args = QList<QByteArray>;
    const QByteArray photos = "D:\\Photos\\";
    const QByteArray usage = "Использование: quillora [ПАПКА | ФАЙЛ]\n";
    const QByteArray version = "Quillora 0.1\n";
    const QByteArray unknown = "quillora: неизвестный параметр «--bogus»\nСправка: quillora --help\n";
    const auto row = [](const char* name) { return &QTest::newRow(name); };
    const auto answer = [&](const char* name, Args args, int status, QByteArray out,
                            QByteArray err) {
      *row(name) << args << status << out << err << QByteArray() << QByteArray() << QSize()
                 << QStringList() << QByteArray();
    };
    const auto start = [&](const char* name, Args args, QByteArray current, QByteArray opened,
                           QSize picture, QStringList boxes, QByteArray pending,
                           QByteArray err = {}) {
      *row(name) << args << -1 << QByteArray() << err << current << opened << picture << boxes
                 << pending;
    };
    const auto refused = [&](const char* name, QByteArray argument, QString why) {
      start(name, {argument}, {}, {}, {}, {"Не удалось открыть «\u2068%1\u2069»: " + why}, {});
    };
    const QString notListed = "Файл «\u2068%1\u2069» не показан: в списке файлов только файлы *.jpg";

    answer("--help", {"--help"}, 0, usage, {});
    answer("-h", {"-h"}, 0, usage, {});
    answer("--version", {"--version"}, 0, version, {});
    answer("-v after a path", {"%D/Photos/Cat.jpg", "-v"}, 0, version, {});
    answer("unknown option", {"--bogus"}, 2, {}, unknown);
    answer("unknown option after a path, nothing opened", {"%D/Photos/Cat.jpg", "--bogus"}, 2,
           {}, unknown);
    answer("a lone dash", {"-"}, 2, {},
           "quillora: неизвестный параметр «-»\nСправка: quillora --help\n");

    start("no argument", {}, "D:\\", {}, {}, {}, {});
    start("file", {"%D/Photos/Cat.jpg"}, photos, "Cat.jpg", {120, 80}, {}, "Cat.jpg");
    start("read-only file opens too", {"%D/Photos/ro.jpg"}, photos, "ro.jpg", {90, 60}, {},
          "ro.jpg");
    start("folder", {"%D/Photos"}, photos, {}, {}, {}, {});
    start("folder with slash", {"%D/Photos/"}, photos, {}, {}, {}, {});
    start("drive root", {"%D"}, "D:\\", {}, {}, {}, {});
    start("relative file", {"2005/sea.jpg"}, "D:\\Photos\\2005\\", "sea.jpg", {70, 50}, {},
          "sea.jpg");
    start("relative folder with dots", {"../Photos/./2005/.."}, photos, {}, {}, {}, {});
    start("a backslash in the name", {"%D/Photos/2005/x\\..\\sea.jpg"}, "D:\\Photos\\2005\\",
          "x\uF05C..\uF05Csea.jpg", {40, 30}, {}, "x\uF05C..\uF05Csea.jpg");
    start("deepest drive", {"%E/sd/card.jpg"}, "E:\\sd\\", "card.jpg", {50, 30}, {}, "card.jpg");
    start("not UTF-8", {"%D/\xff\xfe/\xe9t\xe9.jpg"}, "D:\\\xff\xfe\\", "\xe9t\xe9.jpg", {30, 40},
          {}, "\xe9t\xe9.jpg");
    start("several paths: the first opens, the others are named",
          {"%D/Photos/Cat.jpg", "%D/a.jpg", "my photos"}, photos, "Cat.jpg", {120, 80}, {},
          "Cat.jpg",
          "quillora: «%D/a.jpg» не открыт: программа показывает одну папку за раз, открыт "
          "«%D/Photos/Cat.jpg»\n"
          "quillora: «my photos» не открыт: программа показывает одну папку за раз, открыт "
          "«%D/Photos/Cat.jpg»\n");

    start("file URI", {"file://%D/Photos/Cat.jpg"}, photos, "Cat.jpg", {120, 80}, {}, "Cat.jpg");
    start("file URI, percent-encoded", {"file://%D/my%20photos/sea%20%26%20sky.jpg"},
          "D:\\my photos\\", "sea & sky.jpg", {40, 20}, {}, "sea & sky.jpg");
    // In lower case: %E is a drive's root here.
    start("file URI, bytes that are not UTF-8", {"file://%D/%ff%fe/%e9t%e9.jpg"},
          "D:\\\xff\xfe\\", "\xe9t\xe9.jpg", {30, 40}, {}, "\xe9t\xe9.jpg");
    start("file URI of localhost, a folder", {"file://localhost%D/Photos/"}, photos, {}, {}, {},
          {});
    start("file URI with one slash", {"file:%D/Photos"}, photos, {}, {}, {}, {});
    const QString elsewhere =
        "открываются только папки и файлы этого компьютера (пути и адреса file://)";
    refused("file URI of another machine", "file://nas/photos/a.jpg", elsewhere);
    refused("other scheme", "smb://nas/photos/a.jpg", elsewhere);
    refused("other scheme, upper case", "SFTP://nas/a.jpg", elsewhere);
    refused("file URI of a missing file", "file://%D/Photos/gone.jpg",
            "такого файла или папки нет");

    // The list holds *.jpg files only: the folder is listed and the file named.
    start("x.jpeg", {"%D/Photos/x.jpeg"}, photos, {}, {}, {notListed.arg("x.jpeg")}, "x.jpeg");
    start("x.JPE", {"%D/Photos/x.JPE"}, photos, {}, {}, {notListed.arg("x.JPE")}, "x.JPE");
    start("a PNG", {"%D/Photos/shot.png"}, photos, {}, {}, {notListed.arg("shot.png")},
          "shot.png");
    start("a text file", {"%D/Photos/notes.txt"}, photos, {}, {}, {notListed.arg("notes.txt")},
          "notes.txt");

    refused("on no drive", "%O/away.jpg", "он не лежит ни на одном диске");
    refused("missing", "%D/Photos/gone.jpg", "такого файла или папки нет");
    refused("empty", "", "такого файла или папки нет");
    refused("NUL in a file URI", "file://%D/Photos%00/Cat.jpg", "такого файла или папки нет");
  }
  // As the entry reads its command line: the answers first, then the start path.
  void start() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, opened);
    QFETCH(QSize, picture);
    QFETCH(QStringList, boxes);
    QFETCH(QByteArray, pending);
    std::vector<std::string> args;
    for (const QByteArray& argument : arguments) args.push_back(host(argument));
    std::ostringstream stdOut, stdErr;

    std::optional<int> ended = AnswerAtOnce(args, stdOut);
    StartArguments started;
    if (!ended) {
      started = ReadStartArguments(args, stdErr);
      ended = started.Exit;
    }
    QCOMPARE(QByteArray::fromStdString(stdErr.str()), QByteArray::fromStdString(host(err)));
    if (ended) {
      QCOMPARE(*ended, status);
      QVERIFY(QByteArray::fromStdString(stdOut.str()).startsWith(out));
      QVERIFY(out.isEmpty() == stdOut.str().empty());
      return;  // before any window
    }
    QCOMPARE(status, -1);
    QCOMPARE(stdOut.str(), std::string());

    fixtures::startProgram();
    QCOMPARE(CurrentPath, std::string("D:\\"));
    QCOMPARE(Form1->ComboBox1->Count(), 0);
    fixtures::BoxAnswerer answerer;
    if (started.Path) OpenStartPath(*started.Path);

    QStringList shown;
    for (const QString& box : boxes) shown << box.arg(QFile::decodeName(args.at(0).c_str()));
    QCOMPARE(answerer.texts, shown);
    if (current.isEmpty() || arguments.isEmpty()) {
      // Nothing to go to: the program goes on at D:\ with nothing typed.
      QCOMPARE(CurrentPath, std::string("D:\\"));
      QCOMPARE(items(Form1->ListBox2), QStringList{"a.jpg"});
      QCOMPARE(Form1->ComboBox1->Count(), 0);
      QVERIFY(!OpenPending);
      QVERIFY(!Form2->isVisible());
      return;
    }
    QCOMPARE(CurrentPath, current.toStdString());
    QCOMPARE(Form1->ComboBox1->Text(), current.toStdString());
    QCOMPARE(Form1->ComboBox1->Count(), 1);  // as if typed and entered
    QCOMPARE(Form1->ComboBox1->Item(0), current.toStdString());
    QCOMPARE(PreviousPath, std::string("D:\\"));
    // What typing the path would leave: a file stays pending.
    QCOMPARE(OpenPending, !pending.isEmpty());
    if (OpenPending) QCOMPARE(PendingFileName, pending.toStdString());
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

  // Before Qt takes its options out: the path is guessed, Qt's -platform and -display read.
  void earlyArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");  // empty: none
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::newRow("a path") << QStringList{"a.jpg"} << "a.jpg" << "" << "";
    QTest::newRow("none") << QStringList{} << "" << "" << "";
    QTest::newRow("the first of two") << QStringList{"a.jpg", "b.jpg"} << "a.jpg" << "" << "";
    QTest::newRow("Qt's option and its value before it")
        << QStringList{"-style", "fusion", "a.jpg"} << "a.jpg" << "" << "";
    QTest::newRow("the platform, two dashes")
        << QStringList{"a.jpg", "--platform", "offscreen"} << "a.jpg" << "offscreen" << "";
    QTest::newRow("the display")
        << QStringList{"-display", ":7", "-reverse", "a.jpg"} << "a.jpg" << "" << ":7";
    QTest::newRow("an option missing its value")
        << QStringList{"a.jpg", "-platform"} << "a.jpg" << "" << "";
    QTest::newRow("an unknown option") << QStringList{"-x", "a.jpg"} << "a.jpg" << "" << "";
  }
  void earlyArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    QFETCH(QString, platform);
    QFETCH(QString, display);
    std::vector<std::string> args;
    for (const QString& argument : arguments) args.push_back(argument.toStdString());
    const EarlyArguments early = ReadEarlyArguments(args);
    const auto text = [](const std::optional<std::string>& value) {
      return value ? QString::fromStdString(*value) : QString();
    };
    QCOMPARE(text(early.Path), path);
    QVERIFY(!early.Path || !early.Path->empty());
    QCOMPARE(text(early.Platform), platform);
    QCOMPARE(text(early.Display), display);
  }

  // The picture decoded before the windows exist: when it was guessed right (the file, and
  // the size the maximised viewer draws it at), the viewer's load takes it and no other
  // decode of the file begins; a wrong guess is dropped and the viewer shows the picture
  // at its own size. The load is the one the viewer's activation makes once the window
  // has its maximised size.
  void theEarlyDecodeIsTheOneShown_data() {
    QTest::addColumn<QByteArray>("guess");
    QTest::addColumn<QSize>("larger");  // the screen's area guessed, larger than it is by
    QTest::addColumn<int>("decodes");   // of the picture besides the early one
    QTest::newRow("right") << QByteArray("%D/wide/photo.jpg") << QSize(0, 0) << 0;
    QTest::newRow("right, as a relative path") << QByteArray("../wide/photo.jpg") << QSize(0, 0) << 0;
    QTest::newRow("right, as a file URI")
        << QByteArray("file://%D/wide/photo.jpg") << QSize(0, 0) << 0;
    QTest::newRow("the picture at another width")
        << QByteArray("%D/wide/photo.jpg") << QSize(40, 0) << 1;
    QTest::newRow("the picture at another height")
        << QByteArray("%D/wide/photo.jpg") << QSize(0, -1) << 1;
    QTest::newRow("another picture") << QByteArray("%D/Photos/Cat.jpg") << QSize(0, 0) << 1;
    QTest::newRow("a folder") << QByteArray("%D/wide") << QSize(0, 0) << 1;
  }
  void theEarlyDecodeIsTheOneShown() {
    QFETCH(QByteArray, guess);
    QFETCH(QSize, larger);
    QFETCH(int, decodes);
    QVERIFY(::mkdir(host("%D/wide").c_str(), 0755) == 0);
    const std::string photo = host("%D/wide/photo.jpg");
    jpeg(photo, {1600, 1200});
    fixtures::waitForTheClockToPass(QFile::decodeName(photo.c_str()));
    fixtures::FileEvents file(photo);
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size() + larger;
    std::shared_ptr<picture::DecodeAhead> early = DecodeStartPictureEarly(host(guess), area);
    QCOMPARE(bool(early), guess != "%D/wide");
    if (guess.contains("photo")) QVERIFY(file.waitFor(IN_OPEN));

    fixtures::createForms();
    OpenStartPath(photo, std::move(early));
    Form2->Image1->LoadFromFile("D:\\wide\\photo.jpg");
    QCOMPARE(Form2->Image1->PictureSize(), QSize(1600, 1200));
    const QSize drawn = picture::fitRect({1600, 1200}, Form2->Image1->size()).size();
    QCOMPARE(Form2->Image1->Decoded().size(), drawn);
    picture::LoadOptions viewer;
    viewer.fitInto = Form2->Image1->size();
    viewer.drawnSize = true;
    QCOMPARE(Form2->Image1->Decoded(), picture::loadPicture(photo, "photo.jpg", viewer).image);
    QCOMPARE(file.count(IN_OPEN), decodes + 1);  // the last one just now, to compare
  }

  // What only the built program shows: the answers need no display (they come before the
  // application object reaches one), and Qt's own options are no unknown options.
  void theProgramItself_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("platform");  // QT_QPA_PLATFORM
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");  // the start of standard output
    QTest::addColumn<QByteArray>("err");  // a line standard error holds
    QTest::newRow("--help without a display")
        << QStringList{"--help"} << QByteArray("xcb") << 0
        << QByteArray("Использование: quillora") << QByteArray();
    QTest::newRow("--version without a display")
        << QStringList{"--version"} << QByteArray("xcb") << 0 << QByteArray("Quillora 0.1\n")
        << QByteArray();
    QTest::newRow("Qt's option, then ours")
        << QStringList{"-platform", "offscreen", "-v"} << QByteArray("xcb") << 0
        << QByteArray("Quillora 0.1\n") << QByteArray();
    QTest::newRow("Qt's option is not unknown")
        << QStringList{"-style", "fusion", "--bogus"} << QByteArray("offscreen") << 2
        << QByteArray() << QByteArray("quillora: неизвестный параметр «--bogus»\n");
  }
  void theProgramItself() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, platform);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", platform);
    program.setProcessEnvironment(env);
    program.start(QUILLORA_PROGRAM, arguments);
    QVERIFY(program.waitForFinished(-1));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    QVERIFY(program.readAllStandardOutput().startsWith(out));
    QVERIFY(program.readAllStandardError().contains(err));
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

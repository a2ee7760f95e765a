// File-system faults and hostile files met through the real windows: each case
// over a real temporary folder that drive D: points at, driven with input events.
#include <dirent.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "fixtures.h"
#include "jpegtools.h"
#include "program.h"

using fixtures::doubleClickItem;
using fixtures::items;

namespace {

constexpr uid_t kNobody = 65534;

// Root passes every permission check. For the duration of one action the file-system
// user id of this thread (the one all handlers run on, and so of the threads they start
// to read files) becomes nobody's, which also
// drops root's file capabilities, so the kernel checks the mode bits as for a user.
class AsNobody {
 public:
  explicit AsNobody(bool wanted = true) {
    if (!wanted || ::geteuid() != 0) return;  // else a user's own permissions apply already
    previous_ = int(setfsuid(kNobody));
    active_ = int(setfsuid(uid_t(-1))) == int(kNobody);  // the call reports the id, not success
  }
  ~AsNobody() {
    if (previous_ >= 0) setfsuid(uid_t(previous_));
  }
  AsNobody(const AsNobody&) = delete;
  AsNobody& operator=(const AsNobody&) = delete;
  // Whether permissions are checked as for a user now.
  bool works() const { return previous_ < 0 || active_; }

 private:
  int previous_ = -1;
  bool active_ = false;
};

#define SKIP_UNLESS_CHECKED(nobody) \
  if (!(nobody).works()) QSKIP("running as root and the file-system user id cannot be changed")

void removeTree(int parent, const char* name);

// Removes what an open folder holds, and closes it.
void removeContents(int fd) {
  DIR* dir = ::fdopendir(fd);
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.emplace_back(e->d_name);
  for (const std::string& n : names) removeTree(fd, n.c_str());
  ::closedir(dir);
}

// Removes a tree with paths relative to open folders, so depth is no limit. Links
// are removed, never followed.
void removeTree(int parent, const char* name) {
  struct stat st;
  if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlinkat(parent, name, 0);
    return;
  }
  ::fchmodat(parent, name, 0755, 0);  // a folder whose modes were taken away
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  removeContents(fd);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

// The row of a list box holding exactly these bytes (names need not be UTF-8).
int rowOf(tk::ListBox* box, const std::string& name) {
  QCoreApplication::processEvents();  // the view learns of new items from the loop
  for (int i = 0; i < box->Count(); ++i)
    if (box->Item(i) == name) return i;
  return -1;
}

// Near the left edge: the row of a long name is wider than the list.
QPoint rowPoint(tk::ListBox* box, const std::string& name) {
  return {5, box->visualRect(box->model()->index(rowOf(box, name), 0)).center().y()};
}

void clickRaw(tk::ListBox* box, const std::string& name) {
  QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, rowPoint(box, name));
}

void doubleClickRaw(tk::ListBox* box, const std::string& name) {
  QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, rowPoint(box, name));
}

const QSize kGoodSize(300, 200);

}  // namespace

class TestFaults : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> drive_, work_;

  QString at(const QString& rel) const { return drive_->filePath(rel); }
  std::string hostAt(const std::string& rel) const {
    return QFile::encodeName(drive_->path()).toStdString() + "/" + rel;
  }
  void mkdir(const QString& rel) const { QVERIFY(QDir().mkpath(at(rel))); }
  void writeRaw(const std::string& rel, const QByteArray& bytes) const {
    const int fd = ::open(hostAt(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, rel.c_str());
    QCOMPARE(::write(fd, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
  }
  static std::string caption() { return Form2->Caption(); }

  // Makes the entry b.jpg of D:\ the kind the row names.
  void makeEntry(const QString& kind) {
    const QString b = at(QStringLiteral("b.jpg"));
    const QByteArray good = fixtures::makeJpeg({.width = 120, .height = 90, .seed = 2});
    const QByteArray progressive = fixtures::makeJpeg({.progressive = true});
    if (kind == "deleted after listing" || kind == "no read permission") {
      fixtures::writeFile(b, good);
      if (kind == "no read permission") QVERIFY(::chmod(QFile::encodeName(b), 0) == 0);
    } else if (kind == "folder") {
      mkdir(QStringLiteral("b.jpg"));
    } else if (kind == "FIFO") {
      QVERIFY(::mkfifo(QFile::encodeName(b), 0644) == 0);
    } else if (kind == "socket") {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const QByteArray path = QFile::encodeName(b);
      QVERIFY(std::size_t(path.size()) < sizeof address.sun_path);
      std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()) + 1);
      QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
      ::close(fd);  // the socket file stays
    } else if (kind == "link to /dev/zero") {
      QVERIFY(QFile::link(QStringLiteral("/dev/zero"), b));
    } else if (kind == "dangling link") {
      QVERIFY(QFile::link(at(QStringLiteral("gone.jpg")), b));
    } else if (kind == "link loop") {
      QVERIFY(QFile::link(at(QStringLiteral("loop.jpg")), b));
      QVERIFY(QFile::link(b, at(QStringLiteral("loop.jpg"))));
    } else if (kind == "empty file") {
      fixtures::writeFile(b, {});
    } else if (kind == "text") {
      fixtures::writeFile(b, "hello, not a picture\n");
    } else if (kind == "header cut short") {
      fixtures::writeFile(b, good.left(100));
    } else if (kind == "cut half way") {
      fixtures::writeFile(b, good.left(good.size() / 2));
    } else if (kind == "60000 x 60000 header") {
      fixtures::writeFile(b, jpegtools::withFrameSize(good, 60000, 60000));
    } else if (kind == "5000 scans") {
      fixtures::writeFile(b, jpegtools::withScans(progressive, 5000));
    } else {
      QFAIL(qPrintable("unknown kind " + kind));
    }
  }

 private Q_SLOTS:
  void init() {
    drive_ = std::make_unique<QTemporaryDir>();
    work_ = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(work_->path());
    // Nobody must be able to reach the drive for the permission cases.
    QVERIFY(::chmod(QFile::encodeName(drive_->path()), 0755) == 0);
    qputenv("QUILLORA_DRIVES", ("D=" + drive_->path()).toUtf8());
  }
  void cleanup() {
    fixtures::stopProgram();
    // Modes taken away are given back and deep trees removed, so the folder can go.
    const int fd = ::open(QFile::encodeName(drive_->path()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) removeContents(fd);
  }

  // What the preview and the viewer do with one bad entry between two good files.
  void badEntry_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("message");  // the error box, or empty when the picture shows
    QTest::addColumn<QSize>("shown");      // the picture size then
    const QSize damaged(120, 90);
    const QString open = QStringLiteral("Не удалось открыть файл \u2068D:\\b.jpg\u2069: ");
    const QString broken = QStringLiteral("Не удалось загрузить файл \u2068D:\\b.jpg\u2069: ");
    QTest::newRow("deleted after listing")
        << "deleted after listing" << true << open + "файл не найден" << QSize();
    QTest::newRow("no read permission")
        << "no read permission" << true << open + "нет доступа" << QSize();
    QTest::newRow("folder named b.jpg")
        << "folder" << true << open + "это не обычный файл" << QSize();
    QTest::newRow("FIFO") << "FIFO" << true << open + "это не обычный файл" << QSize();
    QTest::newRow("socket") << "socket" << true << open + "нет такого устройства или адреса"
                            << QSize();
    QTest::newRow("link to /dev/zero")
        << "link to /dev/zero" << true << open + "это не обычный файл" << QSize();
    QTest::newRow("dangling link") << "dangling link" << false << QString() << QSize();
    QTest::newRow("link loop") << "link loop" << false << QString() << QSize();
    QTest::newRow("empty file") << "empty file" << true
                                << QStringLiteral("Файл \u2068D:\\b.jpg\u2069 пуст") << QSize();
    QTest::newRow("text") << "text" << true << broken + "это не изображение JPEG" << QSize();
    QTest::newRow("header cut short")
        << "header cut short" << true << broken + "в файле нет изображения" << QSize();
    QTest::newRow("cut half way") << "cut half way" << true << QString() << damaged;
    // Drawn small, it is decoded at 1/8: under the pixel limit, grey where data is missing.
    QTest::newRow("60000 x 60000 header")
        << "60000 x 60000 header" << true << QString() << QSize(60000, 60000);
    QTest::newRow("5000 scans") << "5000 scans" << true << broken + "в файле больше 100 сканов"
                                << QSize();
  }
  void badEntry() {
    QFETCH(QString, kind);
    QFETCH(bool, listed);
    QFETCH(QString, message);
    QFETCH(QSize, shown);
    const bool denied = kind == "no read permission";
    fixtures::writeJpeg(at(QStringLiteral("a.jpg")), {.width = 300, .height = 200, .seed = 1});
    fixtures::writeJpeg(at(QStringLiteral("c.jpg")), {.width = 40, .height = 30, .seed = 3});
    makeEntry(kind);
    if (QTest::currentTestFailed()) return;
    fixtures::startProgram();
    const QStringList all{"a.jpg", "b.jpg", "c.jpg"};
    QCOMPARE(items(Form1->ListBox2), listed ? all : QStringList({"a.jpg", "c.jpg"}));
    QCOMPARE(items(Form1->ListBox1).contains("b.jpg"), kind == "folder");
    if (!listed) {
      // Typed, it names nothing: "Error", and the folder shown before is listed again.
      fixtures::BoxAnswerer boxes;
      fixtures::enterPath(QStringLiteral("D:\\b.jpg"));
      QCOMPARE(boxes.texts, QStringList({QStringLiteral("Error")}));
      QCOMPARE(CurrentPath, std::string("D:\\"));
      QVERIFY(!Form2->isVisible());
      return;
    }

    clickRaw(Form1->ListBox2, "a.jpg");
    QCOMPARE(Form1->Image1->PictureSize(), kGoodSize);
    const std::string sizeOfA = Form1->Label6->Caption();
    if (kind == "deleted after listing") QVERIFY(QFile::remove(at(QStringLiteral("b.jpg"))));
    {
      fixtures::BoxAnswerer boxes;
      AsNobody nobody(denied);
      SKIP_UNLESS_CHECKED(nobody);
      clickRaw(Form1->ListBox2, "b.jpg");
      QCOMPARE(boxes.texts, message.isEmpty() ? QStringList() : QStringList({message}));
    }
    // A failed load keeps the picture and its size; a damaged file shows what it holds.
    QCOMPARE(Form1->Image1->PictureSize(), message.isEmpty() ? shown : kGoodSize);
    if (!message.isEmpty()) QCOMPARE(Form1->Label6->Caption(), sizeOfA);

    // The viewer steps onto it and on past it; opened by nobody too, since it decodes the
    // next picture ahead as it opens.
    {
      AsNobody nobody(denied);
      doubleClickItem(Form1->ListBox2, QStringLiteral("a.jpg"));
      QTRY_COMPARE(caption(), std::string("D:\\a.jpg"));
      fixtures::BoxAnswerer boxes;
      QTest::keyClick(Form2, Qt::Key_Space);
      QCOMPARE(boxes.texts, message.isEmpty() ? QStringList() : QStringList({message}));
    }
    QCOMPARE(caption(), message.isEmpty() ? std::string("D:\\b.jpg") : std::string("D:\\a.jpg"));
    QCOMPARE(ViewerIndex, 1);
    if (message.isEmpty()) QCOMPARE(Form2->Image1->PictureSize(), shown);
    fixtures::BoxAnswerer boxes;
    QTest::keyClick(Form2, Qt::Key_Space);
    QCOMPARE(caption(), std::string("D:\\c.jpg"));
    QCOMPARE(Form2->Image1->PictureSize(), QSize(40, 30));
    QCOMPARE(boxes.texts, QStringList());
  }

  // A folder that cannot be read: the listing reports "Error" and falls back to the
  // folder shown before; one that can be read but not searched lists no entries.
  void deniedFolder_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    const QStringList rootFiles{"a.jpg"};
    // A folder without the owner's write bit is read-only, and the folder list leaves it out.
    QTest::newRow("no permissions")
        << 0000 << QStringList{"Error"} << "D:\\" << QStringList() << rootFiles;
    QTest::newRow("search only") << 0311 << QStringList{"Error"} << "D:\\" << QStringList{"locked"}
                                 << rootFiles;
    QTest::newRow("read only") << 0644 << QStringList() << "D:\\locked\\" << QStringList{".."}
                               << QStringList();
  }
  void deniedFolder() {
    QFETCH(int, mode);
    QFETCH(QStringList, boxes);
    QFETCH(QString, current);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    mkdir(QStringLiteral("locked/inner"));
    fixtures::writeJpeg(at(QStringLiteral("locked/in.jpg")), {});
    fixtures::writeJpeg(at(QStringLiteral("a.jpg")), {});
    QVERIFY(::chmod(QFile::encodeName(at(QStringLiteral("locked"))), mode_t(mode)) == 0);
    fixtures::startProgram();

    fixtures::BoxAnswerer answered;
    {
      AsNobody nobody;
      SKIP_UNLESS_CHECKED(nobody);
      fixtures::enterPath(QStringLiteral("D:\\locked\\"));
    }
    QCOMPARE(answered.texts, boxes);
    QCOMPARE(QString::fromStdString(CurrentPath), current);
    QCOMPARE(fixtures::pathBox(), current);
    QCOMPARE(items(Form1->ListBox1), folders);
    QCOMPARE(items(Form1->ListBox2), files);
    QCOMPARE(Form1->Label7->Caption(), std::to_string(files.size()));
  }

  // The folder shown is deleted: its files fail to open, the next step down reports
  // "Error" and falls back, and going up still works.
  void folderDeletedWhileShown() {
    mkdir(QStringLiteral("sub/inner"));
    fixtures::writeJpeg(at(QStringLiteral("sub/s.jpg")), {});
    fixtures::writeJpeg(at(QStringLiteral("sub/t.jpg")), {});
    fixtures::writeJpeg(at(QStringLiteral("a.jpg")), {});
    fixtures::startProgram();
    fixtures::enterPath(QStringLiteral("D:\\sub"));
    QCOMPARE(items(Form1->ListBox1), QStringList({"..", "inner"}));
    doubleClickItem(Form1->ListBox2, QStringLiteral("s.jpg"));
    QTRY_COMPARE(caption(), std::string("D:\\sub\\s.jpg"));
    QVERIFY(QDir(at(QStringLiteral("sub"))).removeRecursively());

    fixtures::BoxAnswerer boxes;
    QTest::keyClick(Form2, Qt::Key_Space);
    QCOMPARE(boxes.texts,
             QStringList({"Не удалось открыть файл \u2068D:\\sub\\t.jpg\u2069: файл не найден"}));
    QCOMPARE(caption(), std::string("D:\\sub\\s.jpg"));
    Form1->Show();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
    clickRaw(Form1->ListBox2, "t.jpg");
    QCOMPARE(boxes.texts.size(), 2);
    QCOMPARE(boxes.texts.last(),
             "Не удалось открыть файл \u2068D:\\sub\\t.jpg\u2069: файл не найден");

    doubleClickItem(Form1->ListBox1, QStringLiteral("inner"));
    QCOMPARE(boxes.texts.mid(2), QStringList({"Error"}));
    QCOMPARE(CurrentPath, std::string("D:\\"));  // where the path box was entered from
    QCOMPARE(items(Form1->ListBox2), QStringList({"a.jpg"}));

    // Going up is resolved in the path itself, so it needs no folder that is gone.
    fixtures::enterPath(QStringLiteral("D:\\"));
    QVERIFY(QDir().mkpath(at(QStringLiteral("sub"))));
    fixtures::enterPath(QStringLiteral("D:\\sub\\"));
    QVERIFY(QDir(at(QStringLiteral("sub"))).removeRecursively());
    doubleClickItem(Form1->ListBox1, QStringLiteral(".."));
    QCOMPARE(boxes.texts.size(), 3);
    QCOMPARE(CurrentPath, std::string("D:\\"));
    QCOMPARE(items(Form1->ListBox1), QStringList());
  }

  // Names as the host has them: not UTF-8, Cyrillic, 255 bytes long. The lists show them,
  // and the preview, the viewer and the folder list reach them by their exact bytes.
  void hostileNames_data() {
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("not UTF-8") << QByteArray("bad\xc3(") << QByteArray("\xff\xfe.jpg");
    QTest::newRow("Cyrillic") << QByteArray("Фото") << QByteArray("Кот.jpg");
    QTest::newRow("255 bytes") << QByteArray(255, 'f') << QByteArray(251, 'p') + ".jpg";
    QByteArray cyrillic = "x";
    for (int i = 0; i < 125; ++i) cyrillic += "Ж";
    QTest::newRow("255 bytes of Cyrillic") << cyrillic << cyrillic.left(251) + ".jpg";
  }
  void hostileNames() {
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, file);
    QVERIFY(folder.size() <= 255 && file.size() <= 255);
    QVERIFY(::mkdir(hostAt(folder.toStdString()).c_str(), 0755) == 0);
    writeRaw(folder.toStdString() + "/" + file.toStdString(),
             fixtures::makeJpeg({.width = 70, .height = 50}));
    writeRaw(file.toStdString(), fixtures::makeJpeg({.width = 60, .height = 40}));
    fixtures::startProgram();
    fixtures::BoxAnswerer boxes;

    QCOMPARE(Form1->ListBox2->Count(), 1);
    QCOMPARE(Form1->ListBox2->Item(0), file.toStdString());
    clickRaw(Form1->ListBox2, file.toStdString());
    QCOMPARE(Form1->Image1->PictureSize(), QSize(60, 40));

    const std::string inFolder = "D:\\" + folder.toStdString() + "\\";
    doubleClickRaw(Form1->ListBox1, folder.toStdString());
    QCOMPARE(CurrentPath, inFolder);
    QCOMPARE(Form1->ComboBox1->Text(), inFolder);  // the path box keeps the bytes
    QCOMPARE(Form1->ListBox2->Count(), 1);
    clickRaw(Form1->ListBox2, file.toStdString());
    QCOMPARE(Form1->Image1->PictureSize(), QSize(70, 50));
    QTest::keyClick(Form1->ListBox2, Qt::Key_Return);
    QTRY_COMPARE(Form2->windowTitle(), QString::fromStdString(inFolder + file.toStdString()));
    QCOMPARE(Form2->Image1->PictureSize(), QSize(70, 50));

    // Enter on the path box as it stands lists the same folder again.
    Form1->Show();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
    Form1->ComboBox1->lineEdit()->setFocus();
    QTest::keyClick(Form1->ComboBox1->lineEdit(), Qt::Key_Return);
    QCOMPARE(CurrentPath, inFolder);
    QCOMPARE(Form1->ListBox2->Count(), 1);
    QCOMPARE(boxes.texts, QStringList());
  }

  // Host paths longer than the system takes (4,096 bytes): a folder below the limit lists
  // its sub-folder and its files; the sub-folder and a file whose paths pass the limit
  // give errors, and the browser falls back.
  void pathsLongerThan4096Bytes() {
    const std::string level(250, 'L');
    const std::string longFile = std::string(246, 'F') + ".jpg";
    int fd = ::open(hostAt("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t hostLength = hostAt("").size() - 1;
    int depth = 0;
    while (hostLength + 1 + level.size() < 4096) {  // the last folder a path reaches
      QVERIFY(::mkdirat(fd, level.c_str(), 0755) == 0);
      const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
      hostLength += 1 + level.size();
      ++depth;
    }
    QVERIFY(hostLength + 1 + longFile.size() >= 4096);
    QVERIFY(hostLength + std::strlen("/s.jpg") < 4096);
    QVERIFY(::mkdirat(fd, level.c_str(), 0755) == 0);  // its path is too long
    const QByteArray jpeg = fixtures::makeJpeg({});
    for (const std::string& name : {std::string("s.jpg"), longFile}) {
      const int out = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      QVERIFY(out >= 0);
      QCOMPARE(::write(out, jpeg.constData(), std::size_t(jpeg.size())), ssize_t(jpeg.size()));
      ::close(out);
    }
    ::close(fd);

    fixtures::startProgram();
    fixtures::enterPath(QStringLiteral("D:\\"));  // the folder to fall back to
    fixtures::BoxAnswerer boxes;
    std::string deepest = "D:\\";
    for (int i = 0; i < depth; ++i) {
      doubleClickRaw(Form1->ListBox1, level);
      deepest += level + "\\";
      QCOMPARE(CurrentPath, deepest);
    }
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(Form1->ListBox1->Count(), 2);  // ".." and the folder past the limit
    QCOMPARE(items(Form1->ListBox2), QStringList({QString::fromStdString(longFile), "s.jpg"}));
    clickRaw(Form1->ListBox2, "s.jpg");
    QCOMPARE(Form1->Image1->PictureSize(), QSize(64, 48));
    clickRaw(Form1->ListBox2, longFile);
    QCOMPARE(boxes.texts, QStringList({"Не удалось открыть файл \u2068" +
                                       QString::fromStdString(deepest + longFile) +
                                       "\u2069: слишком длинный путь"}));

    doubleClickRaw(Form1->ListBox1, level);
    QCOMPARE(boxes.texts.mid(1), QStringList({"Error"}));
    QCOMPARE(CurrentPath, std::string("D:\\"));

    // Typed, the same path ends the same way.
    fixtures::enterPath(QString::fromStdString(deepest + level));
    QCOMPARE(boxes.texts.mid(2), QStringList({"Error"}));
    QCOMPARE(CurrentPath, std::string("D:\\"));
    QCOMPARE(Form1->ListBox1->Count(), 1);
  }
};

QUILLORA_TEST_MAIN(TestFaults)
#include "test_faults.moc"

// The program writes nothing: a browsing session over a fixture tree leaves every
// entry of it byte for byte and time for time as it was, and creates nothing in the
// home, configuration, cache, data, state or runtime folders.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <cstring>

#include "fixtures.h"
#include "jpegtools.h"
#include "program.h"

using fixtures::clickItem;
using fixtures::doubleClickItem;

namespace {

// The two parts are joined without padding, so 5 s and 70 ns gives 5.70 and 5 s and 7 ns gives
// 5.7. The text serves to tell two times apart, not to be read as a decimal number.
QString nanoseconds(const timespec& t) {
  return QString::number(qint64(t.tv_sec)) + '.' + QString::number(qint64(t.tv_nsec));
}

// The l forms of the calls read the attributes of a link itself, not of its target. No attributes
// and a failed listing both give an empty string.
QString xattrs(const QByteArray& path) {
  QByteArray names(4096, '\0');
  const ssize_t length = ::llistxattr(path.constData(), names.data(), std::size_t(names.size()));
  if (length <= 0) return {};
  QString out;
  // The list comes as names that each end in a zero byte, so splitting it leaves an empty last
  // piece, skipped below.
  for (const QByteArray& name : names.left(length).split('\0')) {
    if (name.isEmpty()) continue;
    QByteArray value(4096, '\0');
    const ssize_t got =
        ::lgetxattr(path.constData(), name.constData(), value.data(), std::size_t(value.size()));
    // Values may hold arbitrary bytes; hex keeps them printable and the entry on one line.
    out += ' ' + QString::fromLatin1(name) + '=' + QString::fromLatin1(value.left(got).toHex());
  }
  return out;
}

// One line per entry, links not followed: type and mode, size, modification and status
// change times (a status change catches modes, owners, links and attributes), the
// content's hash or the link's target, and the extended attributes.
void describeTree(const QByteArray& path, const QString& rel, QStringList& lines) {
  // With lstat a dangling link still gets its full line; stat would fail on it.
  struct stat st;
  if (::lstat(path.constData(), &st) != 0) {
    lines << rel + " missing";
    return;
  }
  // The mode is octal and includes the type bits, so the folder ro, set to 0555, reads 40555. The
  // access time is left out because merely reading a file can move it, as the hashing below may.
  QString line = rel + QStringLiteral(" mode=%1 uid=%2 size=%3 links=%4 mtime=%5 ctime=%6")
                           .arg(st.st_mode, 0, 8)
                           .arg(st.st_uid)
                           .arg(qint64(st.st_size))
                           .arg(qint64(st.st_nlink))
                           .arg(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim));
  // Only regular files are opened: a blocking open of fifo.jpg for reading would wait for a writer
  // that never comes.
  if (S_ISREG(st.st_mode)) {
    QFile f(QFile::decodeName(path));
    if (f.open(QIODevice::ReadOnly))
      line +=
          " sha256=" + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
  } else if (S_ISLNK(st.st_mode)) {
    char target[4096];
    // readlink adds no terminating zero, so the text is cut by the returned length; a failure
    // gives an empty target.
    const ssize_t n = ::readlink(path.constData(), target, sizeof target);
    line += " target=" + QString::fromUtf8(target, n < 0 ? 0 : int(n));
  }
  lines << line + xattrs(path);
  // A link to a folder stops here too, so photos-link does not list Photos a second time.
  if (!S_ISDIR(st.st_mode)) return;
  DIR* dir = ::opendir(path.constData());
  if (!dir) return;
  QList<QByteArray> names;
  while (const dirent* e = ::readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names << e->d_name;
  ::closedir(dir);
  // readdir promises no order; sorting lets two listings of an unchanged tree compare equal line
  // by line.
  std::sort(names.begin(), names.end());
  for (const QByteArray& name : names)
    describeTree(path + '/' + name, rel + '/' + QString::fromUtf8(name), lines);
}

// The root is named "." in the lines, so they hold paths relative to it and not the temporary
// folder's own name.
QStringList describeTree(const QString& root) {
  QStringList lines;
  describeTree(QFile::encodeName(root), QStringLiteral("."), lines);
  return lines;
}

// The folders the program could write its own files to, set fresh before Qt starts.
struct HomeFolders {
  QTemporaryDir home, config, cache, data, state, runtime;
  // The pointers lead into this object and are valid only while it lives.
  QList<std::pair<const char*, const QTemporaryDir*>> all() const {
    return {{"HOME", &home},          {"XDG_CONFIG_HOME", &config}, {"XDG_CACHE_HOME", &cache},
            {"XDG_DATA_HOME", &data}, {"XDG_STATE_HOME", &state},   {"XDG_RUNTIME_DIR", &runtime}};
  }
};

}  // namespace

class TestWritesNothing : public QObject {
  Q_OBJECT

  const HomeFolders& homes_;
  // Served to the program as drives D and E.
  QTemporaryDir drive_, other_;

  QString at(const QString& rel) const { return drive_.filePath(rel); }
  void mkdir(const QString& rel) const { QVERIFY(QDir().mkpath(at(rel))); }
  void jpeg(const QString& rel, const fixtures::JpegSpec& spec) const {
    fixtures::writeJpeg(at(rel), spec);
  }

  void makeTree() {
    mkdir("Photos/2005");
    mkdir("Photos/Кот");
    mkdir("x.jpg");
    mkdir(".hidden");
    mkdir("ro");
    jpeg("a.jpg", {.width = 300, .height = 200});
    jpeg("B.JPG", {.width = 120, .height = 90, .progressive = true});
    jpeg("turned.jpg", {.width = 80, .height = 60, .orientation = 6});
    jpeg("ro/r.jpg", {});
    // Only now, with r.jpg inside: an ordinary user cannot create a file in a folder without write
    // permission.
    QVERIFY(::chmod(QFile::encodeName(at("ro")), 0555) == 0);
    jpeg("Photos/2005/IMG_2.jpg", {.width = 640, .height = 480, .progressive = true});
    jpeg("Photos/2005/IMG_10.jpg", {.width = 480, .height = 640, .grayscale = true});
    jpeg("Photos/2005/IMG_11.jpg", {.width = 200, .height = 100, .orientation = 3});
    jpeg("Photos/Кот/Кот.jpg", {});
    const QByteArray good = fixtures::makeJpeg({.width = 100, .height = 80});
    fixtures::writeFile(at("Photos/2005/cut.jpg"), good.left(good.size() / 2));
    fixtures::writeFile(at("Photos/2005/empty.jpg"), {});
    fixtures::writeFile(at("Photos/2005/scans.jpg"),
                        jpegtools::withScans(fixtures::makeJpeg({.progressive = true}), 300));
    fixtures::writeFile(at("notes.txt"), "notes");
    jpeg("archived.jpg", {});
    fixtures::setDosAttrib(at("archived.jpg"), 0x20);
    QVERIFY(::mkfifo(QFile::encodeName(at("fifo.jpg")), 0644) == 0);
    // The target gone.jpg is never made, so this link leads nowhere.
    QVERIFY(QFile::link(at("gone.jpg"), at("dangling.jpg")));
    QVERIFY(QFile::link(at("Photos"), at("photos-link")));
    QVERIFY(QDir(other_.path()).mkdir("usb"));
    fixtures::writeJpeg(other_.filePath("usb/u.jpg"), {});
  }

  // What a user does in a session: walks the folders with the mouse and the keyboard,
  // previews files, steps through them in the viewer and its slide show, types paths
  // and picks a drive.
  void browse() {
    fixtures::BoxAnswerer boxes;
    clickItem(Form1->ListBox2, "a.jpg");
    clickItem(Form1->ListBox2, "B.JPG");
    clickItem(Form1->ListBox2, "fifo.jpg");
    clickItem(Form1->ListBox2, "turned.jpg");
    QTest::mouseClick(Form1->Image1, Qt::LeftButton);
    QTRY_COMPARE(Form2->Caption(), std::string("D:\\turned.jpg"));
    // Eight steps on and one back, starting from turned.jpg.
    for (int i = 0; i < 8; ++i) QTest::keyClick(Form2, Qt::Key_Space);
    QTest::keyClick(Form2, Qt::Key_Backspace);
    Form1->Show();

    doubleClickItem(Form1->ListBox1, "Photos");
    doubleClickItem(Form1->ListBox1, "2005");
    QCOMPARE(fixtures::pathBox(), QStringLiteral("D:\\Photos\\2005\\"));
    for (const char* name : {"IMG_2.jpg", "IMG_10.jpg", "cut.jpg", "empty.jpg", "scans.jpg"})
      clickItem(Form1->ListBox2, name);
    doubleClickItem(Form1->ListBox2, "IMG_11.jpg");
    QTRY_COMPARE(Form2->Caption(), std::string("D:\\Photos\\2005\\IMG_11.jpg"));
    QTest::mouseClick(Form2->SpeedButton3, Qt::LeftButton);
    // The ticks are called directly, so seven slides pass without waiting for the interval.
    for (int i = 0; i < 7; ++i) Form2->Timer1->Tick();
    QTest::mouseClick(Form2->SpeedButton3, Qt::LeftButton);
    QTest::mouseClick(Form2->SpeedButton1, Qt::LeftButton);
    QTest::mouseDClick(Form2->Image1, Qt::LeftButton);

    // Back up from 2005 to Photos, where the next folder is listed.
    doubleClickItem(Form1->ListBox1, "..");
    doubleClickItem(Form1->ListBox1, "Кот");
    clickItem(Form1->ListBox2, "Кот.jpg");
    // In turn: a read-only folder, a folder named like a picture, a picture, a name that does not
    // exist, a dangling link and the other drive. E: comes last because the usb folder opened next
    // is on it.
    for (const char* typed : {"D:\\ro\\", "D:\\x.jpg", "D:\\Photos\\2005\\IMG_2.jpg", "D:\\nothing",
                              "D:\\dangling.jpg", "E:\\"})
      fixtures::enterPath(QString::fromUtf8(typed));
    Form1->Show();
    doubleClickItem(Form1->ListBox1, "usb");
    clickItem(Form1->ListBox2, "u.jpg");

    Form4->Show();
    Form5->Show();
    Form3->Show();
    Form3->TrackBar1->SetPosition(100);
    QVERIFY(boxes.texts.size() >= 4);  // the bad files and the path typed wrong said so
  }

 public:
  // Keeps a reference, so the folders must outlive the test object.
  explicit TestWritesNothing(const HomeFolders& homes) : homes_(homes) {}

 private Q_SLOTS:
  void sessionWritesNothing() {
    QVERIFY(drive_.isValid() && other_.isValid());
    // Must be set before startProgram, and after the validity check, since both paths go into it.
    qputenv("QUILLORA_DRIVES", ("D=" + drive_.path() + ";E=" + other_.path()).toUtf8());
    makeTree();
    // A file written under a relative name would land in the D: tree and show up in the
    // comparison.
    QVERIFY(QDir::setCurrent(drive_.path()));
    // Taken after makeTree has finished, its chmod included, because any later change of mode
    // would alter the recorded status change time.
    const QStringList tree = describeTree(drive_.path()), otherTree = describeTree(other_.path());
    const auto folders = homes_.all();
    QList<QStringList> homes;
    for (const auto& [name, dir] : folders) homes << describeTree(dir->path());

    fixtures::startProgram();
    browse();
    // Stopped before the second listings, so that anything written while stopping is caught too.
    fixtures::stopProgram();

    QCOMPARE(describeTree(drive_.path()), tree);
    QCOMPARE(describeTree(other_.path()), otherTree);
    for (int i = 0; i < homes.size(); ++i) {
      const auto& [name, dir] = folders[i];
      const QStringList after = describeTree(dir->path());
      // Drops the line of the folder itself, leaving the entries found in it for the message.
      QString written = QStringList(after.mid(1)).join('\n');
      // fontconfig's own, when a font folder is newer than its system cache.
      if (written.contains(QStringLiteral("/fontconfig/")))
        written += QStringLiteral("\n(the system's font caches are stale: sudo fc-cache -s)");
      QVERIFY2(after == homes[i], qPrintable(QString::fromLatin1(name) + ":\n" + written));
      // The first listing is made when the application object already exists; requiring one line
      // also catches files created before that listing.
      QCOMPARE(homes[i].size(), 1);  // the folder itself, and nothing in it
    }
    // Only after the comparisons, as it changes the tree. Without write permission on ro, the
    // temporary folder's removal could not delete r.jpg.
    QVERIFY(::chmod(QFile::encodeName(at("ro")), 0755) == 0);
  }
};

int main(int argc, char** argv) {
  // Declared before the application and the test, so it is destroyed after both.
  const HomeFolders homes;
  for (const auto& [name, dir] : homes.all()) {
    if (!dir->isValid()) qFatal("cannot make a temporary folder");
    qputenv(name, QFile::encodeName(dir->path()));
  }
  tk::Application app(argc, argv);
  TestWritesNothing test(homes);
  return QTest::qExec(&test, argc, argv);
}

#include "test_writesnothing.moc"

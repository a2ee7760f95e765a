// Directory search in drive form over real temporary folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "dirsearch.h"
#include "fixtures.h"

using platform::DirSearch;
using platform::SearchRec;

namespace {

// The names a search yields, joined by "|"; empty when first() fails.
QByteArray listNames(const QByteArray& pattern, std::uint32_t mask) {
  DirSearch search;
  SearchRec rec;
  QByteArrayList names;
  for (bool found = search.first(pattern.toStdString(), mask, rec); found; found = search.next(rec))
    names << QByteArray::fromStdString(rec.Name);
  return names.join('|');
}

std::optional<SearchRec> findOne(const QByteArray& path) {
  DirSearch search;
  SearchRec rec;
  if (!search.first(path.toStdString(), 63, rec)) return std::nullopt;
  return rec;
}

int openDescriptors() {
  return QDir(QStringLiteral("/proc/self/fd"))
      .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
      .size();
}

void makeDir(const QByteArray& path) {
  if (mkdir(path.constData(), 0755) != 0) qFatal("cannot make folder %s", path.constData());
}

// Files are made with POSIX calls so that names which are not UTF-8 keep their bytes.
void makeFile(const QByteArray& path, off_t size = 0) {
  const int fd = open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ftruncate(fd, size) != 0) qFatal("cannot make file %s", path.constData());
  close(fd);
}

void setRawDosAttrib(const QByteArray& path, const QByteArray& value) {
  if (setxattr(path.constData(), "user.DOSATTRIB", value.constData(), value.size(), 0) != 0)
    qFatal("cannot set user.DOSATTRIB on %s", path.constData());
}

}  // namespace

class TestDirSearch : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir temp_;
  QByteArray root_;  // the temporary folder as a host path

  QByteArray at(const char* path) const { return root_ + '/' + path; }
  void makeDirs(std::initializer_list<const char*> paths) const {
    for (const char* path : paths) makeDir(at(path));
  }
  void makeFiles(std::initializer_list<const char*> paths) const {
    for (const char* path : paths) makeFile(at(path));
  }
  void dosFile(const char* path, std::uint32_t word) const {
    makeFile(at(path));
    fixtures::setDosAttrib(QFile::decodeName(at(path)), word);
  }
  void dosDir(const char* path, std::uint32_t word) const {
    makeDir(at(path));
    fixtures::setDosAttrib(QFile::decodeName(at(path)), word);
  }
  void link(const char* target, const char* path) const {
    if (symlink(target, at(path).constData()) != 0) qFatal("cannot make link %s", path);
  }
  void fifo(const char* path) const {
    if (mkfifo(at(path).constData(), 0644) != 0) qFatal("cannot make FIFO %s", path);
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(temp_.isValid());
    root_ = QFile::encodeName(temp_.path());
    qputenv("QUILLORA_DRIVES",
            "C=/;D=" + at("d") + ";E=" + at("e") + ";F=" + at("missing") + ";R=" + at("r"));

    makeDirs({"r", "r/sub", "e", "d", "d/Photos", "d/Photos/2005", "d/Mixed", "d/Mixed/case",
              "d/Mixed/Case", "d/Bytes", "d/Attr", "d/Mask", "d/Big", "d/Big/folder", "d/Locked"});
    makeFiles({"r/x.txt", "r/sub/inner.txt", "d/Photos/a.jpg", "d/Photos/B.JPG", "d/Photos/c.jpeg",
               "d/Photos/Cat.jpg", "d/Photos/IMG_1.jpg", "d/Photos/IMG_2.jpg",
               "d/Photos/IMG_10.jpg", "d/Photos/img_10.jpg", "d/Photos/привет.jpg",
               "d/Mixed/case/lower.txt", "d/Mixed/Case/upper.txt", "d/Bytes/café.jpg",
               "d/Bytes/caf\xE9.jpg", "d/Bytes/\xFF\xFE.jpg", "d/Locked/x.jpg"});

    // Attribute words from the host alone.
    makeDirs({"d/Attr/dir", "d/Attr/.hiddendir", "d/Attr/readonlydir"});
    makeFiles({"d/Attr/.hidden", "d/Attr/readonly.txt"});
    makeFile(at("d/Attr/file.txt"), 5);
    link("dir", "d/Attr/linkdir");
    link("file.txt", "d/Attr/linkfile");
    link("file.txt", "d/Attr/.linkhidden");
    link("nowhere", "d/Attr/dangling");
    link("loop", "d/Attr/loop");
    fifo("d/Attr/fifo");
    // Attribute words kept in user.DOSATTRIB.
    dosFile("d/Attr/normal", 0x80);
    dosFile("d/Attr/noindex", 0x2000);
    dosFile("d/Attr/compressed", 0x800);
    dosFile("d/Attr/doshidden", 0x2);
    dosFile("d/Attr/dossystem", 0x4);
    dosFile("d/Attr/doszero", 0);
    dosDir("d/Attr/doszerodir", 0);
    dosDir("d/Attr/dosarchivedir", 0x20);
    dosFile("d/Attr/dosdirbitfile", 0x30);
    dosFile("d/Attr/.dosname", 0x20);
    dosFile("d/Attr/dosreadonlymode", 0x20);
    makeFiles({"d/Attr/dostrailing", "d/Attr/dosnothex"});
    setRawDosAttrib(at("d/Attr/dostrailing"), QByteArray("0x80\0\x01\x02", 7));
    setRawDosAttrib(at("d/Attr/dosnothex"), "archive");
    // Modes last: the attribute above needs a writable file.
    QCOMPARE(chmod(at("d/Attr/readonly.txt").constData(), 0444), 0);
    QCOMPARE(chmod(at("d/Attr/dosreadonlymode").constData(), 0444), 0);
    QCOMPARE(chmod(at("d/Attr/readonlydir").constData(), 0555), 0);

    makeDirs({"d/Mask/dir"});
    makeFiles({"d/Mask/file", "d/Mask/.hidden"});
    fifo("d/Mask/fifo");
    dosFile("d/Mask/sys", 0x4);
    dosDir("d/Mask/hiddir", 0x2);
    dosFile("d/Mask/label", 0x8);
    dosFile("d/Mask/ro", 0x1);
    dosFile("d/Mask/noindex", 0x2000);

    makeFile(at("d/Big/five"), 5);
    makeFile(at("d/Big/max31"), 0x7FFFFFFF);
    makeFile(at("d/Big/over2g"), 0x80000005);
    makeFile(at("d/Big/over4g"), 0x100000007);

    QCOMPARE(chmod(at("d/Locked").constData(), 0), 0);
  }

  // QTemporaryDir cannot remove names that are not UTF-8, nor, without root, a locked folder.
  void cleanupTestCase() {
    chmod(at("d/Locked").constData(), 0755);
    for (const char* name : {"d/Bytes/caf\xE9.jpg", "d/Bytes/\xFF\xFE.jpg"})
      unlink(at(name).constData());
  }

  void listing_data() {
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<uint>("mask");
    QTest::addColumn<QByteArray>("names");  // empty: the search finds nothing
    const QByteArray photos =
        "a.jpg|B.JPG|Cat.jpg|IMG_1.jpg|IMG_2.jpg|IMG_10.jpg|img_10.jpg|привет.jpg";

    QTest::newRow("drive root has no dots")
        << QByteArray(R"(R:\*)") << 63u << QByteArray("sub|x.txt");
    QTest::newRow("folder has dots first")
        << QByteArray(R"(R:\sub\*)") << 63u << QByteArray(".|..|inner.txt");
    QTest::newRow("dot matches ?") << QByteArray(R"(R:\sub\?)") << 63u << QByteArray(".");
    QTest::newRow("dot dot matches ??") << QByteArray(R"(R:\sub\??)") << 63u << QByteArray("..");
    QTest::newRow("dots do not match *.txt")
        << QByteArray(R"(R:\sub\*.txt)") << 63u << QByteArray("inner.txt");
    QTest::newRow("dots are folders") << QByteArray(R"(R:\sub\*)") << 0u << QByteArray("inner.txt");
    QTest::newRow("up from the root stays there")
        << QByteArray(R"(R:\..\*)") << 16u << QByteArray("sub|x.txt");
    QTest::newRow("up past the root stays there")
        << QByteArray(R"(R:\sub\..\..\*)") << 16u << QByteArray("sub|x.txt");
    QTest::newRow("plain dot dot") << QByteArray(R"(R:\sub\..)") << 16u << QByteArray("..");
    QTest::newRow("plain dot dot at the root") << QByteArray(R"(R:\..)") << 16u << QByteArray();

    QTest::newRow("jpg files in natural order")
        << QByteArray(R"(D:\Photos\*.jpg)") << 63u << photos;
    QTest::newRow("case ignored in folder and pattern")
        << QByteArray(R"(D:\PHOTOS\*.JPG)") << 63u << photos;
    QTest::newRow("slashes") << QByteArray("D:/Photos/*.jpg") << 63u << photos;
    QTest::newRow("everything") << QByteArray(R"(D:\Photos\*)") << 16u
                                << QByteArray(
                                       ".|..|2005|a.jpg|B.JPG|c.jpeg|Cat.jpg|IMG_1.jpg|"
                                       "IMG_2.jpg|IMG_10.jpg|img_10.jpg|привет.jpg");
    QTest::newRow("question mark")
        << QByteArray(R"(D:\Photos\IMG_?.jpg)") << 63u << QByteArray("IMG_1.jpg|IMG_2.jpg");
    QTest::newRow("Cyrillic pattern")
        << QByteArray(R"(D:\Photos\ПРИВЕТ.*)") << 63u << QByteArray("привет.jpg");
    QTest::newRow("jpeg") << QByteArray(R"(D:\Photos\*.jpeg)") << 63u << QByteArray("c.jpeg");
    QTest::newRow("up inside the path")
        << QByteArray(R"(D:\Photos\2005\..\*.jpeg)") << 63u << QByteArray("c.jpeg");
    QTest::newRow("plain file, case ignored")
        << QByteArray(R"(D:\PHOTOS\CAT.JPG)") << 63u << QByteArray("Cat.jpg");
    QTest::newRow("plain folder") << QByteArray(R"(D:\Photos\2005)") << 16u << QByteArray("2005");

    QTest::newRow("exact name wins") << QByteArray(R"(D:\Mixed\case)") << 16u << QByteArray("case");
    QTest::newRow("no exact name: first in order")
        << QByteArray(R"(D:\Mixed\CASE)") << 16u << QByteArray("Case");
    QTest::newRow("folder, exact lower")
        << QByteArray(R"(D:\Mixed\case\*.txt)") << 63u << QByteArray("lower.txt");
    QTest::newRow("folder, exact capital")
        << QByteArray(R"(D:\Mixed\Case\*.txt)") << 63u << QByteArray("upper.txt");
    QTest::newRow("folder, no exact name")
        << QByteArray(R"(D:\MIXED\CASE\*.txt)") << 63u << QByteArray("upper.txt");
    QTest::newRow("case twins by bytes")
        << QByteArray(R"(D:\Mixed\c*)") << 16u << QByteArray("Case|case");

    QTest::newRow("stray bytes kept") << QByteArray("D:\\Bytes\\*") << 63u
                                      << QByteArray(".|..|café.jpg|caf\xE9.jpg|\xFF\xFE.jpg");
    QTest::newRow("letter folds, stray byte does not")
        << QByteArray("D:\\Bytes\\CAFÉ.*") << 63u << QByteArray("café.jpg");
    QTest::newRow("stray byte found exactly")
        << QByteArray("D:\\Bytes\\caf\xE9.jpg") << 63u << QByteArray("caf\xE9.jpg");
    QTest::newRow("stray byte not folded")
        << QByteArray("D:\\Bytes\\CAF\xC9.jpg") << 63u << QByteArray();
    QTest::newRow("stray byte in the pattern")
        << QByteArray("D:\\Bytes\\\xFF*") << 63u << QByteArray("\xFF\xFE.jpg");

    QTest::newRow("drive not in the table") << QByteArray(R"(Q:\*)") << 63u << QByteArray();
    QTest::newRow("missing folder") << QByteArray(R"(D:\Nope\*)") << 63u << QByteArray();
    QTest::newRow("drive's folder missing") << QByteArray(R"(F:\*)") << 63u << QByteArray();
    QTest::newRow("empty drive root") << QByteArray(R"(E:\*)") << 63u << QByteArray();
    QTest::newRow("star in a folder") << QByteArray(R"(D:\Pho*\*.jpg)") << 63u << QByteArray();
    QTest::newRow("question in a folder")
        << QByteArray(R"(D:\Photo?\a.jpg)") << 63u << QByteArray();
    QTest::newRow("nothing matches") << QByteArray(R"(D:\Photos\*.png)") << 63u << QByteArray();
    QTest::newRow("plain folder with separator")
        << QByteArray(R"(D:\Photos\)") << 16u << QByteArray();
    QTest::newRow("plain root") << QByteArray(R"(D:\)") << 16u << QByteArray();
    QTest::newRow("file as folder") << QByteArray(R"(D:\Photos\a.jpg\*)") << 63u << QByteArray();
    QTest::newRow("empty pattern") << QByteArray() << 63u << QByteArray();
    QTest::newRow("NUL in the name")
        << QByteArray("D:\\Photos\\a.jpg\0x", 17) << 63u << QByteArray();
  }

  void listing() {
    QFETCH(QByteArray, pattern);
    QFETCH(uint, mask);
    QFETCH(QByteArray, names);
    QCOMPARE(listNames(pattern, mask), names);
  }

  void attributes_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<uint>("attr");
    QTest::newRow("folder") << QByteArray("dir") << 16u;
    QTest::newRow("file") << QByteArray("file.txt") << 32u;
    QTest::newRow("read-only file") << QByteArray("readonly.txt") << 33u;
    QTest::newRow("read-only folder") << QByteArray("readonlydir") << 17u;
    QTest::newRow("hidden file by name") << QByteArray(".hidden") << 34u;
    QTest::newRow("hidden folder by name") << QByteArray(".hiddendir") << 18u;
    QTest::newRow("dot") << QByteArray(".") << 16u;
    QTest::newRow("dot dot") << QByteArray("..") << 16u;
    QTest::newRow("link to a folder") << QByteArray("linkdir") << 16u;
    QTest::newRow("link to a file") << QByteArray("linkfile") << 32u;
    QTest::newRow("hidden link") << QByteArray(".linkhidden") << 34u;
    QTest::newRow("dangling link") << QByteArray("dangling") << 1024u;
    QTest::newRow("link loop") << QByteArray("loop") << 1024u;
    QTest::newRow("FIFO") << QByteArray("fifo") << 4u;
    QTest::newRow("DOS normal") << QByteArray("normal") << 128u;
    QTest::newRow("DOS not content-indexed") << QByteArray("noindex") << 8192u;
    QTest::newRow("DOS compressed") << QByteArray("compressed") << 2048u;
    QTest::newRow("DOS hidden") << QByteArray("doshidden") << 2u;
    QTest::newRow("DOS system") << QByteArray("dossystem") << 4u;
    QTest::newRow("DOS zero on a file") << QByteArray("doszero") << 128u;
    QTest::newRow("DOS zero on a folder") << QByteArray("doszerodir") << 16u;
    QTest::newRow("DOS archive on a folder") << QByteArray("dosarchivedir") << 48u;
    QTest::newRow("DOS folder bit on a file") << QByteArray("dosdirbitfile") << 32u;
    QTest::newRow("DOS word over a dot name") << QByteArray(".dosname") << 32u;
    QTest::newRow("DOS word over the mode") << QByteArray("dosreadonlymode") << 32u;
    QTest::newRow("DOS word with data after it") << QByteArray("dostrailing") << 128u;
    QTest::newRow("DOS text not a number") << QByteArray("dosnothex") << 32u;
  }

  void attributes() {
    QFETCH(QByteArray, name);
    QFETCH(uint, attr);
    const auto rec = findOne("D:\\Attr\\" + name);
    QVERIFY(rec);
    QCOMPARE(QByteArray::fromStdString(rec->Name), name);
    QCOMPARE(rec->Attr, attr);
  }

  void mask_data() {
    QTest::addColumn<uint>("mask");
    QTest::addColumn<QByteArray>("names");
    QTest::newRow("none") << 0u << QByteArray("file|noindex|ro");
    QTest::newRow("read-only and archive change nothing") << 33u << QByteArray("file|noindex|ro");
    QTest::newRow("folders") << 16u << QByteArray(".|..|dir|file|noindex|ro");
    QTest::newRow("hidden") << 2u << QByteArray(".hidden|file|noindex|ro");
    QTest::newRow("system") << 4u << QByteArray("fifo|file|noindex|ro|sys");
    QTest::newRow("volume label") << 8u << QByteArray("file|label|noindex|ro");
    QTest::newRow("all") << 63u
                         << QByteArray(".|..|.hidden|dir|fifo|file|hiddir|label|noindex|ro|sys");
  }

  void mask() {
    QFETCH(uint, mask);
    QFETCH(QByteArray, names);
    QCOMPARE(listNames(R"(D:\Mask\*)", mask), names);
  }

  void sizes_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<quint64>("fullSize");
    QTest::newRow("small") << QByteArray("five") << 5 << quint64(5);
    QTest::newRow("folder") << QByteArray("folder") << 0 << quint64(0);
    QTest::newRow("largest positive") << QByteArray("max31") << 0x7FFFFFFF << quint64(0x7FFFFFFF);
    QTest::newRow("over 2 GiB turns negative")
        << QByteArray("over2g") << -2147483643 << quint64(0x80000005);
    QTest::newRow("over 4 GiB wraps") << QByteArray("over4g") << 7 << quint64(0x100000007);
  }

  void sizes() {
    QFETCH(QByteArray, name);
    QFETCH(int, size);
    QFETCH(quint64, fullSize);
    const auto rec = findOne("D:\\Big\\" + name);
    QVERIFY(rec);
    QCOMPARE(rec->Size, size);
    QCOMPARE(quint64(rec->FullSize), fullSize);
  }

  void unreadableFolder() {
    if (access(at("d/Locked").constData(), R_OK) == 0)
      QSKIP("this user reads folders whatever their mode (root), so mode 000 does not lock it");
    QCOMPARE(listNames(R"(D:\Locked\*)", 63), QByteArray());
  }

  // A drive's root is its host folder; only the host's own root has no dots when that is the drive.
  void hostRootDrive() {
    const QByteArrayList names = listNames(R"(C:\*)", 63).split('|');
    QVERIFY(!names.contains(".") && !names.contains(".."));
    QCOMPARE(listNames("C:" + QByteArray(at("r")).replace('/', '\\') + "\\*", 63),
             QByteArray(".|..|sub|x.txt"));
  }

  void relativePattern() {
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QFile::decodeName(at("r/sub"))));
    const QByteArray here = listNames("*", 63), up = listNames(R"(..\*)", 63);
    const QByteArray plain = listNames("INNER.TXT", 63);
    QDir::setCurrent(saved);
    QCOMPARE(here, QByteArray(".|..|inner.txt"));
    QCOMPARE(up, QByteArray("sub|x.txt"));
    QCOMPARE(plain, QByteArray("inner.txt"));
  }

  void closeAndReuse() {
    DirSearch search;
    SearchRec rec;
    QVERIFY(search.first(R"(R:\sub\*)", 63, rec));
    QCOMPARE(rec.Name, ".");
    search.close();
    search.close();
    QVERIFY(!search.next(rec));
    QVERIFY(search.first(R"(R:\*)", 63, rec));
    QCOMPARE(rec.Name, "sub");
    QVERIFY(!search.first(R"(R:\none*)", 63, rec));
    QVERIFY(!search.next(rec));  // nothing of the earlier search is left
  }

  void noDescriptorLeak() {
    const int before = openDescriptors();
    for (int i = 0; i < 200; ++i) {
      listNames(R"(D:\photos\*)", 63);
      listNames(R"(D:\MIXED\CASE\*)", 63);
      listNames(R"(D:\Nope\*)", 63);
      listNames(R"(D:\PHOTOS\CAT.JPG)", 63);
      DirSearch abandoned;  // left in the middle of its listing
      SearchRec rec;
      QVERIFY(abandoned.first(R"(D:\Photos\*.jpg)", 63, rec));
    }
    QCOMPARE(openDescriptors(), before);
  }
};

QTEST_GUILESS_MAIN(TestDirSearch)
#include "test_dirsearch.moc"

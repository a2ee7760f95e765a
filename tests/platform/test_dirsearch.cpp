// Directory search in drive form over real temporary folders.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <optional>

#include "dirsearch.h"
#include "fixtures.h"
#include "guarded.h"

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

// Names and attribute words a search yields, "name:attr|...".
QByteArray listEntries(const QByteArray& pattern, std::uint32_t mask) {
  DirSearch search;
  SearchRec rec;
  QByteArrayList entries;
  for (bool found = search.first(pattern.toStdString(), mask, rec); found; found = search.next(rec))
    entries << QByteArray::fromStdString(rec.Name) + ':' + QByteArray::number(rec.Attr);
  return entries.join('|');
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
  void fifo(const char* path, mode_t mode = 0644) const {
    if (mkfifo(at(path).constData(), mode) != 0) qFatal("cannot make FIFO %s", path);
  }
  void socketFile(const char* path) const {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray host = at(path);
    if (fd < 0 || std::size_t(host.size()) >= sizeof address.sun_path)
      qFatal("cannot make socket %s", path);
    std::memcpy(address.sun_path, host.constData(), std::size_t(host.size()) + 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      qFatal("cannot make socket %s", path);
    close(fd);  // the socket file stays
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(temp_.isValid());
    root_ = QFile::encodeName(temp_.path());
    qputenv("QUILLORA_DRIVES",
            "C=/;D=" + at("d") + ";E=" + at("e") + ";F=" + at("missing") + ";R=" + at("r"));

    makeDirs({"r", "r/sub", "e", "d", "d/Photos", "d/Photos/2005", "d/Mixed", "d/Mixed/case",
              "d/Mixed/Case", "d/Bytes", "d/Attr", "d/Mask", "d/Big", "d/Big/folder", "d/Locked",
              "d/Ext", "d/Ext/dir", "d/Links"});
    makeFiles({"r/x.txt", "r/sub/inner.txt", "d/Photos/a.jpg", "d/Photos/B.JPG", "d/Photos/c.jpeg",
               "d/Photos/Cat.jpg", "d/Photos/IMG_1.jpg", "d/Photos/IMG_2.jpg",
               "d/Photos/IMG_10.jpg", "d/Photos/img_10.jpg", "d/Photos/привет.jpg",
               "d/Mixed/case/lower.txt", "d/Mixed/Case/upper.txt", "d/Bytes/café.jpg",
               "d/Bytes/caf\xE9.jpg", "d/Bytes/\xFF\xFE.jpg", "d/Locked/x.jpg"});
    makeFiles({"d/Ext/noext", "d/Ext/two.parts.txt", "d/Ext/x.jpg", "d/Links/cat.jpg"});
    // A link that leads nowhere, named like a file beside it but for case.
    link("gone.jpg", "d/Links/CAT.JPG");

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
    fifo("d/Attr/readonlyfifo", 0444);
    fifo("d/Attr/.hiddenfifo");
    socketFile("d/Attr/socket");
    link("/dev/null", "d/Attr/device");
    // Read-only only when no one may write.
    makeFiles({"d/Attr/mode0464", "d/Attr/mode0002", "d/Attr/mode0000"});
    makeDirs({"d/Attr/mode0575"});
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
    for (const auto& [name, mode] : {std::pair("mode0464", 0464), std::pair("mode0002", 0002),
                                     std::pair("mode0000", 0000), std::pair("mode0575", 0575)})
      QCOMPARE(chmod(at(QByteArray("d/Attr/") + name).constData(), mode_t(mode)), 0);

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
        "привет.jpg|a.jpg|B.JPG|Cat.jpg|IMG_1.jpg|IMG_2.jpg|img_10.jpg|IMG_10.jpg";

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
    // A plain path ending in a dot or two names the folder it leads to (see namedByPath);
    // a drive's root has no name to yield.
    QTest::newRow("plain dot dot up to the root")
        << QByteArray(R"(R:\sub\..)") << 16u << QByteArray();
    QTest::newRow("plain dot dot at the root") << QByteArray(R"(R:\..)") << 16u << QByteArray();
    QTest::newRow("plain dot at the root") << QByteArray(R"(R:\.)") << 16u << QByteArray();
    QTest::newRow("plain dot of a missing folder")
        << QByteArray(R"(R:\nope\.)") << 16u << QByteArray();
    QTest::newRow("dot with a separator after it")
        << QByteArray(R"(R:\sub\.\)") << 16u << QByteArray();

    // A dot before a trailing star also matches the end of a name without a dot.
    QTest::newRow("star dot star takes every name")
        << QByteArray(R"(D:\Ext\*.*)") << 63u << QByteArray(".|..|dir|noext|two.parts.txt|x.jpg");
    QTest::newRow("name dot star takes the bare folder")
        << QByteArray(R"(D:\Photos.*)") << 16u << QByteArray("Photos");
    QTest::newRow("name dot star takes the bare file")
        << QByteArray(R"(D:\Ext\noext.*)") << 63u << QByteArray("noext");
    QTest::newRow("star dot jpg as before")
        << QByteArray(R"(D:\Ext\*.jpg)") << 63u << QByteArray("x.jpg");
    QTest::newRow("dot question needs a character")
        << QByteArray(R"(D:\Ext\noext.?)") << 63u << QByteArray();
    QTest::newRow("final dot kept") << QByteArray(R"(D:\Ext\noext.)") << 63u << QByteArray();

    // Links that lead nowhere are no entries at all.
    QTest::newRow("dangling link typed")
        << QByteArray(R"(D:\Attr\dangling)") << 63u << QByteArray();
    QTest::newRow("link loop typed") << QByteArray(R"(D:\Attr\loop)") << 63u << QByteArray();
    QTest::newRow("dangling link left out")
        << QByteArray(R"(D:\Attr\*ing)") << 63u << QByteArray("dostrailing");
    QTest::newRow("link loop left out")
        << QByteArray(R"(D:\Attr\l*)") << 63u << QByteArray("linkdir|linkfile");
    QTest::newRow("dangling link, case twin found")
        << QByteArray(R"(D:\Links\CAT.JPG)") << 63u << QByteArray("cat.jpg");
    QTest::newRow("dangling link, case twin listed")
        << QByteArray(R"(D:\Links\*)") << 63u << QByteArray(".|..|cat.jpg");

    QTest::newRow("jpg files in natural order")
        << QByteArray(R"(D:\Photos\*.jpg)") << 63u << photos;
    QTest::newRow("case ignored in folder and pattern")
        << QByteArray(R"(D:\PHOTOS\*.JPG)") << 63u << photos;
    QTest::newRow("slashes") << QByteArray("D:/Photos/*.jpg") << 63u << photos;
    QTest::newRow("everything") << QByteArray(R"(D:\Photos\*)") << 16u
                                << QByteArray(
                                       ".|..|2005|привет.jpg|a.jpg|B.JPG|c.jpeg|Cat.jpg|"
                                       "IMG_1.jpg|IMG_2.jpg|img_10.jpg|IMG_10.jpg");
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
    QTest::newRow("no exact name: first by bytes, as a folder path")
        << QByteArray(R"(D:\Mixed\CASE)") << 16u << QByteArray("Case");
    QTest::newRow("folder, exact lower")
        << QByteArray(R"(D:\Mixed\case\*.txt)") << 63u << QByteArray("lower.txt");
    QTest::newRow("folder, exact capital")
        << QByteArray(R"(D:\Mixed\Case\*.txt)") << 63u << QByteArray("upper.txt");
    QTest::newRow("folder, no exact name")
        << QByteArray(R"(D:\MIXED\CASE\*.txt)") << 63u << QByteArray("upper.txt");
    QTest::newRow("case twins, small letter first")
        << QByteArray(R"(D:\Mixed\c*)") << 16u << QByteArray("case|Case");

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
    QTest::newRow("link to a folder") << QByteArray("linkdir") << 16u;
    QTest::newRow("link to a file") << QByteArray("linkfile") << 32u;
    QTest::newRow("hidden link") << QByteArray(".linkhidden") << 34u;
    QTest::newRow("FIFO") << QByteArray("fifo") << 32u;
    QTest::newRow("read-only FIFO") << QByteArray("readonlyfifo") << 33u;
    QTest::newRow("hidden FIFO") << QByteArray(".hiddenfifo") << 34u;
    QTest::newRow("socket") << QByteArray("socket") << 32u;
    QTest::newRow("link to a device") << QByteArray("device") << 32u;
    QTest::newRow("group may write") << QByteArray("mode0464") << 32u;
    QTest::newRow("others may write") << QByteArray("mode0002") << 32u;
    QTest::newRow("no one may write") << QByteArray("mode0000") << 33u;
    QTest::newRow("folder others may write") << QByteArray("mode0575") << 16u;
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

  // A plain path ending in a dot or two names the folder it leads to: its own name, as
  // the disk spells it, and its own attribute word.
  void namedByPath_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("folder") << QByteArray(R"(D:\Photos\.)") << QByteArray("Photos:16");
    QTest::newRow("in other case") << QByteArray(R"(d:\PHOTOS\.)") << QByteArray("Photos:16");
    QTest::newRow("read-only folder")
        << QByteArray(R"(D:\Attr\readonlydir\.)") << QByteArray("readonlydir:17");
    QTest::newRow("hidden folder")
        << QByteArray(R"(D:\Attr\.hiddendir\.)") << QByteArray(".hiddendir:18");
    QTest::newRow("DOS word") << QByteArray(R"(D:\Attr\dosarchivedir\.)")
                              << QByteArray("dosarchivedir:48");
    QTest::newRow("parent") << QByteArray(R"(D:\Photos\2005\..)") << QByteArray("Photos:16");
    QTest::newRow("parent of a read-only folder")
        << QByteArray(R"(D:\Attr\readonlydir\..)") << QByteArray("Attr:16");
    QTest::newRow("dots after dots")
        << QByteArray(R"(D:\Photos\2005\.\..\.)") << QByteArray("Photos:16");
    QTest::newRow("a file before the dot")
        << QByteArray(R"(D:\Photos\a.jpg\.)") << QByteArray("a.jpg:32");
  }

  void namedByPath() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, entry);
    QCOMPARE(listEntries(path, 63), entry);
  }

  // In a listing "." carries the listed folder's word (hidden only by a DOS word, as it
  // is not a dot name itself); ".." is always a plain folder.
  void dotEntries_data() {
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("entries");
    QTest::newRow("folder") << QByteArray("dir") << QByteArray(".:16|..:16");
    QTest::newRow("read-only folder") << QByteArray("readonlydir") << QByteArray(".:17|..:16");
    QTest::newRow("dot-named folder") << QByteArray(".hiddendir") << QByteArray(".:16|..:16");
    QTest::newRow("DOS word") << QByteArray("dosarchivedir") << QByteArray(".:48|..:16");
    QTest::newRow("DOS zero word") << QByteArray("doszerodir") << QByteArray(".:16|..:16");
  }

  void dotEntries() {
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, entries);
    QCOMPARE(listEntries("D:\\Attr\\" + folder + "\\*", 63), entries);
  }

  void mask_data() {
    QTest::addColumn<uint>("mask");
    QTest::addColumn<QByteArray>("names");
    QTest::newRow("none") << 0u << QByteArray("fifo|file|noindex|ro");
    QTest::newRow("read-only and archive change nothing")
        << 33u << QByteArray("fifo|file|noindex|ro");
    QTest::newRow("folders") << 16u << QByteArray(".|..|dir|fifo|file|noindex|ro");
    QTest::newRow("hidden") << 2u << QByteArray(".hidden|fifo|file|noindex|ro");
    QTest::newRow("system") << 4u << QByteArray("fifo|file|noindex|ro|sys");
    QTest::newRow("volume label") << 8u << QByteArray("fifo|file|label|noindex|ro");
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

  // A drive without a backslash after its colon: the working folder when it lies on
  // that drive, else the drive's root.
  void driveRelativePattern_data() {
    QTest::addColumn<QByteArray>("workingFolder");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("names");
    QTest::newRow("files here") << QByteArray("d/Photos") << QByteArray("D:IMG_?.jpg")
                                << QByteArray("IMG_1.jpg|IMG_2.jpg");
    QTest::newRow("folder here") << QByteArray("d/Photos") << QByteArray("d:2005")
                                 << QByteArray("2005");
    QTest::newRow("this folder by name")
        << QByteArray("d/Photos/2005") << QByteArray("D:.") << QByteArray("2005");
    QTest::newRow("up from here") << QByteArray("d/Photos/2005") << QByteArray(R"(D:..\..\Ph*)")
                                  << QByteArray("Photos");
    QTest::newRow("other drive's root")
        << QByteArray("r/sub") << QByteArray("D:Ph*") << QByteArray("Photos");
    QTest::newRow("this drive") << QByteArray("r/sub") << QByteArray("R:*")
                                << QByteArray(".|..|inner.txt");
  }

  void driveRelativePattern() {
    QFETCH(QByteArray, workingFolder);
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, names);
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QFile::decodeName(at(workingFolder.constData()))));
    const QByteArray found = listNames(pattern, 16);
    QDir::setCurrent(saved);
    QCOMPARE(found, names);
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

QUILLORA_GUILESS_TEST_MAIN(TestDirSearch)
#include "test_dirsearch.moc"

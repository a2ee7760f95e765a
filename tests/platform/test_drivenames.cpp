// Linux names in drive-form paths: the characters that would change what a path means
// to us (a separator, wildcards) are listed as private-use stand-ins, and a listed name
// opens the entry itself, never another that its characters would reach; the others a
// Windows name cannot hold stay readable.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>

#include "dirsearch.h"
#include "guarded.h"
#include "drives.h"

using platform::DirSearch;
using platform::SearchRec;

namespace {

constexpr std::uint32_t kAll = 63;
constexpr int kOwnSize = 7, kOtherSize = 100;

// A file of size bytes, or with a trailing "/" a folder holding the entry child; the name
// is bytes, made with the system's calls.
bool make(const QByteArray& root, QByteArray name, int size, const char* child) {
  const QByteArray path = root + '/' + name;
  if (name.endsWith('/')) {
    name.chop(1);
    const QByteArray folder = root + '/' + name;
    return (::mkdir(folder.constData(), 0755) == 0 || errno == EEXIST) &&
           ::mkdir((folder + '/' + child).constData(), 0755) == 0;
  }
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, QByteArray(size, 'x').constData(), size) == size;
  return ::close(fd) == 0 && written;
}

QByteArrayList listed(const std::string& pattern) {
  QByteArrayList names;
  DirSearch search;
  SearchRec rec;
  for (bool found = search.first(pattern, kAll, rec); found; found = search.next(rec))
    names << QByteArray::fromStdString(rec.Name);
  return names;
}

}  // namespace

class TestDriveNames : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void cleanup() { qunsetenv("QUILLORA_DRIVES"); }

  void namesOpenThemselves_data() {
    QTest::addColumn<QByteArray>("host");    // a trailing "/" makes it a folder
    QTest::addColumn<QByteArray>("listed");  // its name in the lists and drive-form paths
    // Entries that the name, its characters taken for what they mean in a path, would
    // reach instead.
    QTest::addColumn<QByteArrayList>("others");
    QTest::newRow("backslashes") << QByteArray("a\\..\\b.jpg") << QByteArray("a\uF05C..\uF05Cb.jpg")
                                 << QByteArrayList{"b.jpg"};
    QTest::newRow("a backslash at the end")
        << QByteArray("x\\") << QByteArray("x\uF05C") << QByteArrayList{"x/"};
    QTest::newRow("a folder with a backslash")
        << QByteArray("p\\q/") << QByteArray("p\uF05Cq") << QByteArrayList{"p/", "p/q/"};
    QTest::newRow("a star") << QByteArray("a*.jpg") << QByteArray("a\uF02A.jpg")
                            << QByteArrayList{"a.jpg", "ab.jpg"};
    QTest::newRow("a question mark")
        << QByteArray("x?.jpg") << QByteArray("x\uF03F.jpg") << QByteArrayList{"xa.jpg"};
    QTest::newRow("a folder with a star")
        << QByteArray("all*/") << QByteArray("all\uF02A") << QByteArrayList{"all1/"};
    QTest::newRow("not UTF-8 around a backslash")
        << QByteArray("\xff\\\xfe.jpg") << QByteArray("\xff\uF05C\xfe.jpg") << QByteArrayList{};
    // Only the first two characters of a path name its drive: a colon in a name, even
    // one that looks like a drive, changes nothing.
    QTest::newRow("a colon stays")
        << QByteArray("Снимок 12:30.jpg") << QByteArray("Снимок 12:30.jpg") << QByteArrayList{};
    QTest::newRow("a folder named like a drive")
        << QByteArray("C:/") << QByteArray("C:") << QByteArrayList{};
    // The wildcard matcher knows only "*" and "?", the path box keeps the bytes it is
    // given, and nothing splits a path at a control.
    QTest::newRow("quotes, angle brackets and a bar stay")
        << QByteArray("a\"b<c>d|e.jpg") << QByteArray("a\"b<c>d|e.jpg") << QByteArrayList{};
    QTest::newRow("controls stay") << QByteArray("tab\there\x01\nline.jpg")
                                   << QByteArray("tab\there\x01\nline.jpg") << QByteArrayList{};
    // A host name that holds a stand-in itself is listed as it is, and found by it.
    QTest::newRow("a stand-in in the host name")
        << QByteArray("a\uF05Cb.jpg") << QByteArray("a\uF05Cb.jpg") << QByteArrayList{"b.jpg"};
  }
  void namesOpenThemselves() {
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, listed);
    QFETCH(QByteArrayList, others);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray root = QFile::encodeName(temp.path());
    for (const QByteArray& other : others) QVERIFY(make(root, other, kOtherSize, "other"));
    QVERIFY(make(root, host, kOwnSize, "own"));
    qputenv("QUILLORA_DRIVES", "D=" + root);
    const bool folder = host.endsWith('/');
    if (folder) host.chop(1);
    const std::string path = "D:\\" + listed.toStdString();

    QCOMPARE(::listed("D:\\*").count(listed), 1);
    QCOMPARE(QByteArray::fromStdString(platform::ToHostPath(path).value_or("<none>")),
             root + '/' + host);
    QCOMPARE(QByteArray::fromStdString(
                 platform::FromHostPath((root + '/' + host).toStdString()).value_or("<none>")),
             QByteArray::fromStdString(path));
    // Probed by its full path, as the preview and the path box do: itself, and only it.
    DirSearch probe;
    SearchRec rec;
    QVERIFY(probe.first(path, kAll, rec));
    QCOMPARE(QByteArray::fromStdString(rec.Name), listed);
    QCOMPARE(bool(rec.Attr & platform::faDirectory), folder);
    if (!folder) QCOMPARE(rec.Size, kOwnSize);
    QVERIFY(!probe.next(rec));
    if (folder) QCOMPARE(::listed(path + "\\*"), (QByteArrayList{".", "..", "own"}));
  }
};

QUILLORA_GUILESS_TEST_MAIN(TestDriveNames)
#include "test_drivenames.moc"

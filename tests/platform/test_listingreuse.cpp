// A handler's searches of one folder read it once: under a ListingReuse, the search
// after a search of "*" filters what that one read, while the folder is unchanged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <thread>

#include "dirsearch.h"
#include "fixtures.h"
#include "guarded.h"

using platform::DirSearch;
using platform::SearchRec;

namespace {

// Names and attribute words a search yields, "name:attr|...".
QByteArray listing(const QByteArray& pattern, std::uint32_t mask) {
  DirSearch search;
  SearchRec rec;
  QByteArrayList entries;
  for (bool found = search.first(pattern.toStdString(), mask, rec); found; found = search.next(rec))
    entries << QByteArray::fromStdString(rec.Name) + ':' + QByteArray::number(rec.Attr, 16);
  return entries.join('|');
}

void makeFile(const QByteArray& path) {
  const int fd = open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) qFatal("cannot make file %s", path.constData());
  close(fd);
}

}  // namespace

class TestListingReuse : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> temp_;
  QByteArray root_;

  QByteArray at(const char* path) const { return root_ + '/' + path; }
  void markReadOnly(const char* path) const {
    fixtures::setDosAttrib(QFile::decodeName(at(path)), platform::faReadOnly);
  }

 private Q_SLOTS:
  // A folder of folders and files, hidden ones and DOS attribute words among them, that
  // has settled by the time it is read.
  void init() {
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temp_->isValid());
    root_ = QFile::encodeName(temp_->path());
    qputenv("QUILLORA_DRIVES", "D=" + root_);
    for (const char* dir : {"x", "x/Sub", "x/.hidden", "x/tree.jpg", "y"})
      QVERIFY(mkdir(at(dir).constData(), 0755) == 0);
    for (const char* file : {"x/a.jpg", "x/B.JPG", "x/c.jpeg", "x/.h.jpg", "x/n.jpg", "y/z.jpg"})
      makeFile(at(file));
    fixtures::setDosAttrib(QFile::decodeName(at("x/n.jpg")), platform::faNormal);
    fixtures::waitForTheClockToPass(QFile::decodeName(at("x")));
  }

  // Filtering the kept entries gives what reading the folder again would.
  void filtersLikeAFreshSearch_data() {
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("mask");
    QTest::newRow("the file list") << QByteArray("D:\\x\\*.jpg") << 63;
    QTest::newRow("folders only") << QByteArray("D:\\x\\*") << 16;
    QTest::newRow("with ?") << QByteArray("D:\\x\\?.jpg") << 0;
  }
  void filtersLikeAFreshSearch() {
    QFETCH(QByteArray, pattern);
    QFETCH(int, mask);
    const QByteArray fresh = listing(pattern, mask);
    QVERIFY(!fresh.isEmpty());
    const platform::ListingReuse reuse;
    QVERIFY(!listing("D:\\x\\*", 16).isEmpty());
    QCOMPARE(listing(pattern, mask), fresh);
  }

  // An entry's own change leaves the folder's times alone: what it shows tells whether
  // the kept entries were used.
  void servesOnlyTheNextSearch() {
    const QByteArray before = listing("D:\\x\\*.jpg", 63);
    {
      const platform::ListingReuse reuse;
      listing("D:\\x\\*", 16);
      markReadOnly("x/a.jpg");
      QCOMPARE(listing("D:\\x\\*.jpg", 63), before);   // the kept entries
      QVERIFY(listing("D:\\x\\*.jpg", 63) != before);  // read again
      listing("D:\\x\\*", 16);
      listing("D:\\y\\*", 16);  // another folder between
      fixtures::setDosAttrib(QFile::decodeName(at("x/a.jpg")), 0);
      QVERIFY(listing("D:\\x\\*.jpg", 63) != before);
    }
    listing("D:\\x\\*", 16);  // no ListingReuse: nothing is kept
    markReadOnly("x/a.jpg");
    QVERIFY(listing("D:\\x\\*.jpg", 63) != before);
  }

  // A folder whose entries came or went since it was read is read again.
  void readsAChangedFolderAgain_data() {
    QTest::addColumn<QByteArray>("change");
    QTest::newRow("a file added") << QByteArray("add");
    QTest::newRow("a file removed") << QByteArray("remove");
    QTest::newRow("a file renamed") << QByteArray("rename");
  }
  void readsAChangedFolderAgain() {
    QFETCH(QByteArray, change);
    const platform::ListingReuse reuse;
    listing("D:\\x\\*", 16);
    if (change == "add")
      makeFile(at("x/new.jpg"));
    else if (change == "remove")
      QVERIFY(unlink(at("x/a.jpg").constData()) == 0);
    else
      QVERIFY(rename(at("x/a.jpg").constData(), at("x/d.jpg").constData()) == 0);
    const QByteArray seen = listing("D:\\x\\*.jpg", 63);
    QCOMPARE(seen.contains("new.jpg:"), change == "add");
    QCOMPARE(seen.contains("a.jpg:"), change == "add");
    QCOMPARE(seen.contains("d.jpg:"), change == "rename");
  }
};

QUILLORA_GUILESS_TEST_MAIN(TestListingReuse)
#include "test_listingreuse.moc"

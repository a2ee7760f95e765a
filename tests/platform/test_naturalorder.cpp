// Listing order: the Russian collation with numbers by value, ties by bytes; the same
// order from the sort, from pairwise comparison and from listing a real folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayList>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "dirsearch.h"
#include "guarded.h"
#include "naturalorder.h"

namespace {

std::vector<std::string> toStrings(const QByteArrayList& names) {
  std::vector<std::string> strings;
  for (const QByteArray& name : names) strings.push_back(name.toStdString());
  return strings;
}

}  // namespace

class TestNaturalOrder : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;
  int rows_ = 0;

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(temp_.isValid());
    qputenv("QUILLORA_DRIVES", "D=" + QFile::encodeName(temp_.path()));
  }

  void order_data() {
    QTest::addColumn<QByteArrayList>("names");  // in their expected order
    QTest::newRow("numbers by value")
        << QByteArrayList{"IMG_1.jpg", "IMG_2.jpg", "IMG_10.jpg", "IMG_100.jpg"};
    QTest::newRow("numbers beyond 64 bits")
        << QByteArrayList{"n99999999999999999999", "n100000000000000000000"};
    QTest::newRow("leading zeros: equal numbers, then bytes")
        << QByteArrayList{"x9", "x00010", "x010", "x10", "x11"};
    QTest::newRow("a name before its longer names")
        << QByteArrayList{"file", "file1", "file2", "file10"};
    QTest::newRow("case never parts neighbours")
        << QByteArrayList{"apple", "Apple", "APPLES", "banana", "Banana", "cherry"};
    QTest::newRow("numbers with case")
        << QByteArrayList{"img_2.jpg", "IMG_2.jpg", "img_10.jpg", "IMG_10.jpg"};
    QTest::newRow("yo with ye") << QByteArrayList{"елка", "ёлка", "Ёлка", "Ель", "жук", "Яблоко"};
    QTest::newRow("accents with their letters")
        << QByteArrayList{"apfel", "Apfel", "Äpfel", "apfelbaum", "apple", "été", "ever"};
    QTest::newRow("digits, then Cyrillic, then Latin") << QByteArrayList{"2005", "Фото", "Photos"};
    QTest::newRow("spaces and punctuation before digits and letters") << QByteArrayList{
        "_draft", ".hidden", "1.jpg", "IMG 2.jpg", "IMG_2.jpg", "IMG-2.jpg", "IMG2.jpg"};
    QTest::newRow("canonically equal: by bytes")
        << QByteArrayList{"cafe\xCC\x81.jpg", "caf\xC3\xA9.jpg", "cafes.jpg"};
    // Each sequence that is not UTF-8 is U+FFFD, after every letter; equal ones by bytes.
    QTest::newRow("not UTF-8") << QByteArrayList{
        "caf\xC3\xA9.jpg", "caf\xE9.jpg",  "caf\xFF.jpg", "zzz",
        "\xC0\xAF",        "\xFF\xFE.jpg", "\xED\xA0\x80"};
  }

  void order() {
    QFETCH(QByteArrayList, names);
    const std::vector<std::string> expected = toStrings(names);
    for (std::size_t i = 1; i < expected.size(); ++i) {
      QVERIFY2(platform::naturalLess(expected[i - 1], expected[i]), expected[i].c_str());
      QVERIFY(!platform::naturalLess(expected[i], expected[i - 1]));
    }
    std::vector<std::string> reversed(expected.rbegin(), expected.rend());
    platform::sortNaturally(reversed);
    QCOMPARE(reversed, expected);
    std::vector<std::string> rotated = expected;
    std::rotate(rotated.begin(), rotated.begin() + long(rotated.size() / 2), rotated.end());
    platform::sortNaturally(rotated);
    QCOMPARE(rotated, expected);

    // Files made with POSIX calls keep names that are not UTF-8; removed the same way.
    const QByteArray row = "row" + QByteArray::number(++rows_);
    const QByteArray folder = QFile::encodeName(temp_.path()) + "/" + row;
    QCOMPARE(mkdir(folder.constData(), 0755), 0);
    for (const std::string& name : expected) {
      const int fd =
          open((folder + '/' + name.c_str()).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      QVERIFY(fd >= 0);
      close(fd);
    }
    std::vector<std::string> listed;
    platform::DirSearch search;
    platform::SearchRec rec;
    const std::string pattern = "D:\\" + row.toStdString() + "\\*";
    for (bool found = search.first(pattern, 63, rec); found; found = search.next(rec))
      if (rec.Name != "." && rec.Name != "..") listed.push_back(rec.Name);
    for (const std::string& name : expected) unlink((folder + '/' + name.c_str()).constData());
    QCOMPARE(listed, expected);
  }
};

QUILLORA_GUILESS_TEST_MAIN(TestNaturalOrder)
#include "test_naturalorder.moc"

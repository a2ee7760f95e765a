// Name matching: Windows rules (case ignored) over UTF-8 names.
#include <QByteArray>
#include <QTest>

#include "guarded.h"
#include "wildcard.h"

using platform::wildcardMatch;

namespace {

// Checks wildcardMatch on pattern and name pairs and sameName on pairs of names, each against an
// expected boolean. Qt Test calls a slot's _data method first, then runs the slot once per row, so
// QFETCH must repeat the column names and types declared there. The rows hold raw bytes, so
// ill-formed UTF-8 can be tested as well. This helper passes them on without copying, so the
// QByteArray must outlive the returned view.
std::string_view view(const QByteArray& bytes) {
  return {bytes.constData(), std::size_t(bytes.size())};
}

}  // namespace

class TestWildcard : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void match_data() {
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("matches");
    // Values are wrapped in QByteArray because a bare literal would be streamed as a QString and
    // clash with the column type.
    QTest::newRow("star takes all") << QByteArray("*") << QByteArray("any name.jpg") << true;
    QTest::newRow("star takes dot") << QByteArray("*") << QByteArray(".") << true;
    QTest::newRow("star takes dot dot") << QByteArray("*") << QByteArray("..") << true;
    QTest::newRow("jpg, upper-case name") << QByteArray("*.jpg") << QByteArray("B.JPG") << true;
    QTest::newRow("jpg, upper-case pattern") << QByteArray("*.JPG") << QByteArray("a.jpg") << true;
    QTest::newRow("jpg is not jpeg") << QByteArray("*.jpg") << QByteArray("c.jpeg") << false;
    QTest::newRow("jpg is not jpg.txt") << QByteArray("*.jpg") << QByteArray("a.jpg.txt") << false;
    // The star cannot settle for the first ".jpg", which leaves four characters over; it has to
    // grow until it holds "a.jpg".
    QTest::newRow("jpg after jpg") << QByteArray("*.jpg") << QByteArray("a.jpg.jpg") << true;
    QTest::newRow("jpg, dot name") << QByteArray("*.jpg") << QByteArray(".jpg") << true;
    QTest::newRow("jpg, dot") << QByteArray("*.jpg") << QByteArray(".") << false;
    QTest::newRow("jpg, dot dot") << QByteArray("*.jpg") << QByteArray("..") << false;
    // The star takes all of "noext", and the ".*" left in the pattern may then match nothing.
    QTest::newRow("star dot star takes a name without a dot")
        << QByteArray("*.*") << QByteArray("noext") << true;
    QTest::newRow("name dot star takes the bare name")
        << QByteArray("Photos.*") << QByteArray("PHOTOS") << true;
    QTest::newRow("name dot star takes an extension")
        << QByteArray("noext.*") << QByteArray("noext.jpg") << true;
    QTest::newRow("name dot star needs the whole name")
        << QByteArray("Photos.*") << QByteArray("Photo") << false;
    // A final ".*" may vanish only where the name has ended; here "b" is still left and is not a
    // dot.
    QTest::newRow("name dot star is no prefix") << QByteArray("a.*") << QByteArray("ab") << false;
    QTest::newRow("dot star after a star") << QByteArray("a*.*") << QByteArray("abc") << true;
    QTest::newRow("dot star twice") << QByteArray("*.*.*") << QByteArray("noext") << true;
    QTest::newRow("dot star after an extension")
        << QByteArray("x.jpg.*") << QByteArray("x.jpg") << true;
    // Only a star can vanish together with its dot; a question mark still demands a character.
    QTest::newRow("dot question needs a character")
        << QByteArray("noext.?") << QByteArray("noext") << false;
    QTest::newRow("dot star at the start needs the dot")
        << QByteArray(".*") << QByteArray("noext") << false;
    // Trailing dots are kept on purpose, so a final dot is a plain character.
    QTest::newRow("final dot is a character")
        << QByteArray("noext.") << QByteArray("noext") << false;
    QTest::newRow("star dot takes a final dot") << QByteArray("*.") << QByteArray("end.") << true;
    QTest::newRow("star dot does not take a name without a dot")
        << QByteArray("*.") << QByteArray("noext") << false;
    QTest::newRow("jpg, no extension") << QByteArray("*.jpg") << QByteArray("jpg") << false;
    QTest::newRow("question takes one") << QByteArray("a?c") << QByteArray("abc") << true;
    QTest::newRow("question takes not none") << QByteArray("a?c") << QByteArray("ac") << false;
    QTest::newRow("question takes not two") << QByteArray("a?c") << QByteArray("abbc") << false;
    // The letter is two bytes in UTF-8, so the question mark must step over a whole character, not
    // a byte.
    QTest::newRow("question takes a Cyrillic letter")
        << QByteArray("?.jpg") << QByteArray("ж.jpg") << true;
    QTest::newRow("two questions, one letter")
        << QByteArray("??.jpg") << QByteArray("ж.jpg") << false;
    QTest::newRow("question takes a three-byte sign") << QByteArray("?") << QByteArray("€") << true;
    // 0xFF can never occur in valid UTF-8, yet it still counts as one character.
    QTest::newRow("question takes a stray byte") << QByteArray("?") << QByteArray("\xFF") << true;
    QTest::newRow("literal differs") << QByteArray("abc") << QByteArray("abd") << false;
    QTest::newRow("pattern longer") << QByteArray("abcd") << QByteArray("abc") << false;
    QTest::newRow("trailing stars") << QByteArray("abc**") << QByteArray("abc") << true;
    // Capital Р is D0 A0 and small р is D1 80, so case cannot be folded byte by byte.
    QTest::newRow("Cyrillic capitals") << QByteArray("ПРИВЕТ*") << QByteArray("привет.jpg") << true;
    // Ё and ё are 0x50 apart (U+0401, U+0451), not 0x20 as А and а are.
    QTest::newRow("Cyrillic Yo") << QByteArray("ЁЛКА.JPG") << QByteArray("ёлка.jpg") << true;
    QTest::newRow("Cyrillic Ghe with upturn") << QByteArray("Ґ") << QByteArray("ґ") << true;
    // The capital is odd here (U+04C1, U+04C2) but even for Ґ (U+0490, U+0491), so one parity rule
    // cannot serve both.
    QTest::newRow("Cyrillic Zhe with breve") << QByteArray("Ӂ") << QByteArray("ӂ") << true;
    QTest::newRow("Cyrillic Ye is not Yo") << QByteArray("Е") << QByteArray("ё") << false;
    QTest::newRow("Greek with tonos") << QByteArray("ΣΟΦΊΑ") << QByteArray("σοφία") << true;
    // Σ lowers to σ, not to the final ς, so lowering alone would keep these names apart.
    QTest::newRow("Greek final sigma") << QByteArray("ΟΔΟΣ") << QByteArray("οδος") << true;
    QTest::newRow("Latin-1 accents") << QByteArray("ÉTÉ*") << QByteArray("été.jpg") << true;
    // U+00D7 and U+00F7 lie 0x20 apart among the accented letters, but they are signs, not a case
    // pair.
    QTest::newRow("times is not divide") << QByteArray("×") << QByteArray("÷") << false;
    QTest::newRow("stray bytes compare exactly")
        << QByteArray("\xC9") << QByteArray("\xE9") << false;
    QTest::newRow("stray byte equals itself") << QByteArray("\xC9") << QByteArray("\xC9") << true;
    // C3 89 encodes É, U+00C9; a stray C9 byte has the same number and must not be taken for it.
    QTest::newRow("stray byte is not the letter")
        << QByteArray("\xC3\x89") << QByteArray("\xC9") << false;
    // Decoded without a length check, C1 81 gives 0x41, "A", which would then match "a".
    QTest::newRow("overlong form is not the letter")
        << QByteArray("\xC1\x81") << QByteArray("a") << false;
    QTest::newRow("many stars, match") << QByteArray("*a*a*a*a*b") << QByteArray("xaaaaab") << true;
    // Exponential backtracking would not finish on this one.
    QTest::newRow("many stars, no match")
        << QByteArray("*a*a*a*a*a*a*a*a*a*a*a*a*b") << QByteArray(400, 'a') << false;
  }

  void match() {
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, name);
    QFETCH(bool, matches);
    QCOMPARE(wildcardMatch(view(pattern), view(name)), matches);
  }

  void sameName_data() {
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("case differs") << QByteArray("Photos") << QByteArray("PHOTOS") << true;
    QTest::newRow("shorter") << QByteArray("Photos") << QByteArray("Photo") << false;
    QTest::newRow("Cyrillic") << QByteArray("Ёлка") << QByteArray("ёЛКА") << true;
    QTest::newRow("star is a plain character") << QByteArray("a*") << QByteArray("ab") << false;
    QTest::newRow("stray bytes") << QByteArray("\xC9") << QByteArray("\xE9") << false;
  }

  void sameName() {
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, same);
    // Both orders are checked because equality must be symmetric: "Photos" against "Photo" runs
    // out on one side, and the swap on the other.
    QCOMPARE(platform::sameName(view(first), view(second)), same);
    QCOMPARE(platform::sameName(view(second), view(first)), same);
  }
};

QUILLORA_APPLESS_TEST_MAIN(TestWildcard)
#include "test_wildcard.moc"

// A name set apart in a sentence: whatever bidirectional controls and line breaks it
// holds, the words around it keep their places, as Qt lays the sentence out.
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>
#include <algorithm>

#include "guarded.h"
#include "isolate.h"

namespace {

// The sentence's visible characters left to right, as a label showing it as plain text
// lays them out; empty when it takes more than one paragraph.
QString visualOrder(const QString& sentence) {
  QTextDocument document;
  document.setPlainText(sentence);
  document.setTextWidth(100000);
  document.documentLayout();  // lays the text out
  if (document.blockCount() != 1) return {};
  const QTextBlock block = document.begin();
  const QTextLine line = block.layout()->lineAt(0);
  const QString text = block.text();
  QList<std::pair<qreal, QChar>> placed;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i].category() == QChar::Other_Format) continue;  // drawn as nothing
    placed.append({(line.cursorToX(i) + line.cursorToX(i + 1)) / 2, text[i]});
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QString order;
  for (const auto& [x, c] : placed) order += c;
  return order;
}

}  // namespace

class TestIsolate : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void isolates_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("between");  // what the isolates hold
    QTest::newRow("plain") << QByteArray("D:\\Фото\\a.jpg") << QByteArray("D:\\Фото\\a.jpg");
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("D:\\\xff\xfe.jpg") << QByteArray("D:\\\xff\xfe.jpg");
    QTest::newRow("right-to-left override")
        << QByteArray("D:\\Invalid \u202egepj.jpg") << QByteArray("D:\\Invalid \u202egepj.jpg");
    QTest::newRow("Hebrew") << QByteArray("D:\\שלום.jpg") << QByteArray("D:\\שלום.jpg");
    QTest::newRow("an isolate of its own, closed")
        << QByteArray("D:\\a\u2067b\u2069c.jpg") << QByteArray("D:\\a\u2067b\u2069c.jpg");
    QTest::newRow("an isolate left open is closed")
        << QByteArray("D:\\\u202e\u2067x.jpg") << QByteArray("D:\\\u202e\u2067x.jpg\u2069");
    QTest::newRow("a pop that closes nothing of its own is left out")
        << QByteArray("D:\\x\u2069\u202egepj.jpg") << QByteArray("D:\\x\u202egepj.jpg");
    QTest::newRow("line feed") << QByteArray("D:\\a\n\u202eb.jpg")
                               << QByteArray("D:\\a\ufffd\u202eb.jpg");
    QTest::newRow("carriage return and paragraph separator")
        << QByteArray("D:\\a\r\u2029\u202eb.jpg") << QByteArray("D:\\a\ufffd\ufffd\u202eb.jpg");
    QTest::newRow("information separators and next line")
        << QByteArray("\x1c\x1d\x1e\xc2\x85") << QByteArray("\ufffd\ufffd\ufffd\ufffd");
    QTest::newRow("a tab stays") << QByteArray("a\tb") << QByteArray("a\tb");
  }
  void isolates() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, between);
    const std::string shown = picture::isolated(name.toStdString());
    QCOMPARE(QByteArray::fromStdString(shown), "\u2068" + between + "\u2069");

    const QString before = QStringLiteral("Не удалось открыть файл "),
                  after = QStringLiteral(": нет доступа (1)");
    const QString order = visualOrder(before + QString::fromStdString(shown) + after);
    QVERIFY2(order.startsWith(before), qPrintable(order));
    QVERIFY2(order.endsWith(after), qPrintable(order));
  }

  // What the isolates stop: without them the override turns the rest of the sentence.
  void withoutIsolatesTheSentenceTurns() {
    const QString order = visualOrder(QStringLiteral("Файл a\u202egepj пуст"));
    QVERIFY2(!order.endsWith(QStringLiteral(" пуст")), qPrintable(order));
  }
};

QUILLORA_GUI_TEST_MAIN(TestIsolate)
#include "test_isolate.moc"

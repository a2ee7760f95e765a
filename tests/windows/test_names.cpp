// A file name is text, never markup: the error box, the viewer's caption and
// their accessible texts show a name with tags, entities and placeholders in it
// exactly as the file list does (the error box sets it apart by isolates).
#include <QAccessible>
#include <QLabel>
#include <QWindow>
#include <optional>

#include "fixtures.h"
#include "program.h"

using fixtures::clickItem;

namespace {

// How the open message box shows its text: the label's format, its text and the
// text it gives to assistive technology.
struct ShownBox {
  Qt::TextFormat boxFormat = Qt::AutoText;
  Qt::TextFormat labelFormat = Qt::AutoText;
  QString labelText;
  QString accessibleText;
};

ShownBox readOpenBox() {
  ShownBox shown;
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box) return shown;
  shown.boxFormat = box->textFormat();
  if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    shown.labelFormat = label->textFormat();
    shown.labelText = label->text();
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label))
      shown.accessibleText = a->text(QAccessible::Name);
  }
  return shown;
}

}  // namespace

class TestNames : public QObject {
  Q_OBJECT

  std::optional<fixtures::DriveD> drive_;

 private Q_SLOTS:
  void init() { drive_.emplace(); }
  void cleanup() { fixtures::stopProgram(); }

  void errorBoxShowsTheNameAsText_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("tags") << "<h1>big <i>x.jpg";
    QTest::newRow("a picture tag") << "<img src=\"secret.png\">.jpg";
    QTest::newRow("an entity") << "a &amp; b.jpg";
    // Set apart by isolates, so it cannot turn the rest of the sentence round.
    QTest::newRow("right-to-left override") << "Invalid \u202egepj.jpg";
  }
  void errorBoxShowsTheNameAsText() {
    QFETCH(QString, name);
    fixtures::writeFile(drive_->at(name), "not a picture");
    fixtures::startProgram();
    const QString path = "D:\\" + name;
    QList<ShownBox> shown;
    fixtures::BoxAnswerer boxes([&shown] { shown << readOpenBox(); });
    clickItem(Form1->ListBox2, name);                  // the preview fails
    QTest::keyClick(Form1->ListBox2, Qt::Key_Return);  // and so does the viewer
    QTRY_COMPARE(shown.size(), 2);
    for (const ShownBox& box : shown) {
      QCOMPARE(box.boxFormat, Qt::PlainText);
      QCOMPARE(box.labelFormat, Qt::PlainText);
      QVERIFY2(box.labelText.contains("\u2068" + path + "\u2069"), qPrintable(box.labelText));
      QCOMPARE(box.accessibleText, box.labelText);
    }
  }

  // The window system's title and the accessible name read as the path, with the
  // name as the file list shows it: a wildcard in a Linux name is listed as its
  // private-use stand-in.
  void viewerCaptionShowsTheNameAsText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("listed");
    QTest::newRow("tags") << "<b>bold<br>.jpg" << "<b>bold<br>.jpg";
    QTest::newRow("a star in brackets") << "a[*]b.jpg" << "a[\uF02A]b.jpg";
    QTest::newRow("an ampersand") << "Tom & Jerry.jpg" << "Tom & Jerry.jpg";
  }
  void viewerCaptionShowsTheNameAsText() {
    QFETCH(QString, name);
    QFETCH(QString, listed);
    fixtures::writeJpeg(drive_->at(name), {});
    fixtures::startProgram();
    const QString path = "D:\\" + listed;
    fixtures::BoxAnswerer boxes;
    clickItem(Form1->ListBox2, listed);
    QTest::mouseClick(Form1->Image1, Qt::LeftButton);
    QTRY_COMPARE(QString::fromStdString(Form2->Caption()), path);
    QCOMPARE(Form2->windowHandle()->title(), path);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Form2);
    QVERIFY(window);
    QCOMPARE(window->text(QAccessible::Name), path);
    QCOMPARE(boxes.texts, QStringList());
  }

  // A backslash is part of a Linux name: the entry is listed with its stand-in, and
  // the preview and the viewer show that file, not the one its ".." would reach.
  void aBackslashNameOpensItself() {
    fixtures::writeJpeg(drive_->at(QStringLiteral("a\\..\\b.jpg")), {.width = 30, .height = 20});
    fixtures::writeJpeg(drive_->at(QStringLiteral("b.jpg")), {.width = 64, .height = 48});
    fixtures::startProgram();
    const QString listed = QStringLiteral("a\uF05C..\uF05Cb.jpg");
    QCOMPARE(fixtures::items(Form1->ListBox2), QStringList({listed, "b.jpg"}));
    fixtures::BoxAnswerer boxes;
    clickItem(Form1->ListBox2, listed);
    QCOMPARE(Form1->Image1->PictureSize(), QSize(30, 20));
    fixtures::doubleClickItem(Form1->ListBox2, listed);
    QTRY_COMPARE(QString::fromStdString(Form2->Caption()), "D:\\" + listed);
    QCOMPARE(Form2->Image1->PictureSize(), QSize(30, 20));
    QCOMPARE(boxes.texts, QStringList());
  }
};

QUILLORA_TEST_MAIN(TestNames)
#include "test_names.moc"

// The captions in the designed layouts, drawn with the installed stand-ins of the
// designed fonts: no label runs into another control or out of its window.
#include "fixtures.h"
#include "program.h"

#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The designed controls of a window (Label1, ListBox2, MainMenu1, ...), visible ones only:
// the drive chooser is hidden until the strip under it is clicked.
QList<QWidget*> controls(QWidget* window) {
  static const QRegularExpression designed(QStringLiteral("^[A-Z][A-Za-z]*[0-9]+$"));
  QList<QWidget*> out;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (designed.match(w->objectName()).hasMatch() && w->isVisibleTo(window)) out << w;
  return out;
}

QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

}  // namespace

class TestLayout : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> drive_;

 private Q_SLOTS:
  void init() {
    drive_ = std::make_unique<QTemporaryDir>();
    qputenv("QUILLORA_DRIVES", ("D=" + drive_->path()).toUtf8());
    // The widest captions the lists and the size label come to show.
    for (int i = 0; i < 100; ++i)
      fixtures::writeJpeg(drive_->filePath(QStringLiteral("%1.jpg").arg(i)), {.seed = uint(i)});
    const QByteArray jpeg = fixtures::makeJpeg({});
    fixtures::writeFile(drive_->filePath("big.jpg"), jpeg + QByteArray(1048575 - jpeg.size(), 0));
    fixtures::startProgram();
  }
  void cleanup() { fixtures::stopProgram(); }

  void captionsFit_data() {
    QTest::addColumn<int>("form");
    QTest::newRow("main window") << 1;
    QTest::newRow("viewer") << 2;
    QTest::newRow("transparency") << 3;
    QTest::newRow("About") << 4;
    QTest::newRow("slide-show delay") << 5;
  }
  void captionsFit() {
    QFETCH(int, form);
    tk::Form* const forms[] = {Form1, Form2, Form3, Form4, Form5};
    tk::Form* window = forms[form - 1];
    fixtures::clickItem(Form1->ListBox2, "big.jpg");
    QCOMPARE(Form1->Label6->Caption(), std::string("1024 Kb"));
    window->Show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QList<QWidget*> all = controls(window);
    int labels = 0;
    for (QWidget* w : all) {
      auto* label = qobject_cast<tk::Label*>(w);
      if (!label) continue;
      ++labels;
      const QRect rect = inWindow(label);
      QVERIFY2(window->rect().contains(rect), qPrintable(label->objectName()));
      QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));
      for (QWidget* other : all) {
        if (other == label || other->isAncestorOf(label)) continue;
        QVERIFY2(!rect.intersects(inWindow(other)),
                 qPrintable(label->objectName() + " runs into " + other->objectName()));
      }
    }
    QCOMPARE(labels > 0, form != 2 && form != 5);
  }

  // Its trailing spaces make the strip the click area over the folder list, up to the
  // file list's heading.
  void stripKeepsToTheFolderList() {
    QCOMPARE(Form1->Label1->x(), 6);
    QVERIFY(Form1->Label1->width() <= 157);
    QVERIFY(Form1->Label1->geometry().right() >= Form1->ListBox1->geometry().right());
  }
};

QUILLORA_TEST_MAIN(TestLayout)
#include "test_layout.moc"

// The preview pane and the viewer, driven through real widgets and input
// events over real JPEG files that drive D: points at.
#include "budget.h"
#include "fixtures.h"
#include "picture.h"
#include "program.h"
#include "slowreads.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

using fixtures::clickItem;
using fixtures::doubleClickItem;
using fixtures::items;

namespace {

// Runs a callback for each event of one type that an object receives.
class EventWatch : public QObject {
 public:
  EventWatch(QObject* target, QEvent::Type type, std::function<void()> onEvent)
      : type_(type), onEvent_(std::move(onEvent)) {
    target->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) onEvent_();
    return false;
  }

 private:
  QEvent::Type type_;
  std::function<void()> onEvent_;
};

}  // namespace

class TestPictures : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> drive_;

  QString at(const QString& rel) const { return drive_->filePath(rel); }
  static std::string caption() { return Form2->Caption(); }

  // Opens the viewer on a file of D:\ by a double-click in the file list.
  void openViewer(const QString& name) {
    doubleClickItem(Form1->ListBox2, name);
    QVERIFY(Form2->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
    QCOMPARE(caption(), "D:\\" + name.toStdString());
  }

 private Q_SLOTS:
  void init() {
    drive_ = std::make_unique<QTemporaryDir>();
    qputenv("QUILLORA_DRIVES", ("D=" + drive_->path()).toUtf8());
    fixtures::writeJpeg(at("a.jpg"), {.width = 300, .height = 200, .seed = 1});
    fixtures::writeJpeg(at("b.jpg"), {.width = 200, .height = 400, .seed = 2});
    fixtures::writeJpeg(at("c.jpg"), {.width = 40, .height = 30, .seed = 3});
    fixtures::startProgram();
  }
  void cleanup() { fixtures::stopProgram(); }

  void sizeFormat_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << qint64(0) << "0 Kb";
    QTest::newRow("half a Kb rounds to even 0") << qint64(512) << "0 Kb";
    QTest::newRow("1.5 Kb rounds to even 2") << qint64(1536) << "2 Kb";
    QTest::newRow("2.5 Kb rounds to even 2") << qint64(2560) << "2 Kb";
    QTest::newRow("just above half") << qint64(1537) << "2 Kb";
    QTest::newRow("last Kb form") << qint64(1048575) << "1024 Kb";
    QTest::newRow("one Mb") << qint64(1048576) << "1.00 Mb";
    QTest::newRow("hundredths truncated") << qint64(1572864) << "1.50 Mb";
    QTest::newRow("just under 2 Mb") << qint64(2097151) << "1.99 Mb";
    QTest::newRow("2 GiB") << qint64(2147483648) << "2048.00 Mb";
    QTest::newRow("over 4 GiB") << qint64(5000000000) << "4768.37 Mb";
  }
  void sizeFormat() {
    QFETCH(qint64, bytes);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(FormatSize(bytes)), shown);
  }

  void placeholderUntilFirstPreview() {
    QCOMPARE(Form1->Image1->PictureSize(), QSize(759, 1024));
    QCOMPARE(Form1->Image1->GetCursor(), tk::Cursor::crArrow);
    QTest::mouseClick(Form1->Image1, Qt::LeftButton);
    QVERIFY(!Form2->isVisible());  // nothing was previewed yet
  }

  void previewShowsPictureAndSize() {
    clickItem(Form1->ListBox2, "a.jpg");
    QCOMPARE(Form1->Image1->PictureSize(), QSize(300, 200));
    QCOMPARE(Form1->Image1->DrawRect(), QRect(0, 29, 126, 84));  // fitted and centred in 126 x 143
    QCOMPARE(Form1->Image1->GetCursor(), tk::Cursor::crHandPoint);
    QVERIFY(PreviewLoaded);

    // The hand stays after the list has become empty.
    QVERIFY(QDir(drive_->path()).mkdir("empty"));
    fixtures::writeJpeg(at("empty/x.jpeg"), {});
    fixtures::enterPath("D:\\empty\\");
    QCOMPARE(Form1->ListBox2->Count(), 0);
    QCOMPARE(Form1->Image1->GetCursor(), tk::Cursor::crHandPoint);
  }

  // The size label as a user reads it, for files of exact sizes: a small picture
  // with bytes after its end.
  void sizeLabel_data() {
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("1.5 Kb rounds to even 2") << 1536 << "2 Kb";
    QTest::newRow("2.5 Kb rounds to even 2") << 2560 << "2 Kb";
    QTest::newRow("just above half") << 2561 << "3 Kb";
    QTest::newRow("last Kb form") << 1048575 << "1024 Kb";
    QTest::newRow("one Mb") << 1048576 << "1.00 Mb";
    QTest::newRow("a Mb and a half") << 1572864 << "1.50 Mb";
  }
  void sizeLabel() {
    QFETCH(int, bytes);
    QFETCH(QString, shown);
    QByteArray file = fixtures::makeJpeg({.width = 8, .height = 8, .quality = 50});
    QVERIFY(file.size() < bytes);
    file.append(QByteArray(bytes - file.size(), '\0'));
    fixtures::writeFile(at("sized.jpg"), file);
    fixtures::enterPath("D:\\");
    clickItem(Form1->ListBox2, "sized.jpg");
    QCOMPARE(Form1->Image1->PictureSize(), QSize(8, 8));
    QCOMPARE(QString::fromStdString(Form1->Label6->Caption()), shown);
  }

  // Before any preview was loaded, a double-click in the file list opens nothing.
  void doubleClickBeforeAnyPreview_data() {
    QTest::addColumn<QString>("target");  // a file, or empty for the space below the entries
    QTest::addColumn<int>("errors");
    QTest::newRow("on a file that cannot be loaded") << "bad.jpg" << 1;
    QTest::newRow("below the entries") << "" << 0;
  }
  void doubleClickBeforeAnyPreview() {
    QFETCH(QString, target);
    QFETCH(int, errors);
    fixtures::writeFile(at("bad.jpg"), "broken");
    fixtures::enterPath("D:\\");
    fixtures::BoxAnswerer boxes;
    if (target.isEmpty())
      QTest::mouseDClick(Form1->ListBox2->viewport(), Qt::LeftButton, {},
                         QPoint(5, Form1->ListBox2->viewport()->height() - 3));
    else
      doubleClickItem(Form1->ListBox2, target);
    QCOMPARE(boxes.texts.size(), errors);
    QVERIFY(!PreviewLoaded);
    QVERIFY(!Form2->isVisible());
  }

  void badFileKeepsPreview_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("text named .jpg") << QByteArray("hello, not a picture\n");
    QTest::newRow("header cut short") << fixtures::makeJpeg({}).left(20);
  }
  void badFileKeepsPreview() {
    QFETCH(QByteArray, bytes);
    fixtures::writeFile(at("bad.jpg"), bytes);
    fixtures::enterPath("D:\\");
    clickItem(Form1->ListBox2, "a.jpg");
    const std::string size = Form1->Label6->Caption();
    fixtures::BoxAnswerer boxes;
    clickItem(Form1->ListBox2, "bad.jpg");
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts[0].contains("D:\\bad.jpg"), qPrintable(boxes.texts[0]));
    QCOMPARE(Form1->Image1->PictureSize(), QSize(300, 200));
    QCOMPARE(Form1->Label6->Caption(), size);
  }

  void opensViewer_data() {
    QTest::addColumn<QString>("gesture");
    QTest::newRow("click on the preview") << "preview";
    QTest::newRow("double-click in the list") << "double-click";
    QTest::newRow("Enter in the list") << "enter";
  }
  void opensViewer() {
    QFETCH(QString, gesture);
    clickItem(Form1->ListBox2, "b.jpg");
    if (gesture == "preview")
      QTest::mouseClick(Form1->Image1, Qt::LeftButton);
    else if (gesture == "double-click")
      doubleClickItem(Form1->ListBox2, "b.jpg");
    else
      QTest::keyClick(Form1->ListBox2, Qt::Key_Return);
    QVERIFY(Form2->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
    QCOMPARE(caption(), std::string("D:\\b.jpg"));
    QVERIFY(Form2->isMaximized());
    QCOMPARE(Form2->Image1->PictureSize(), QSize(200, 400));
    QCOMPARE(Form2->Image1->DrawRect(), picture::fitRect({200, 400}, Form2->Image1->size()));
  }

  void stepsWithWrapAround() {
    openViewer("c.jpg");
    QTest::mouseClick(Form2->SpeedButton2, Qt::LeftButton);
    QCOMPARE(caption(), std::string("D:\\a.jpg"));
    QTest::mouseClick(Form2->SpeedButton1, Qt::LeftButton);
    QCOMPARE(caption(), std::string("D:\\c.jpg"));
    QTest::keyClick(Form2, Qt::Key_Space);
    QCOMPARE(caption(), std::string("D:\\a.jpg"));
    QTest::keyClick(Form2, Qt::Key_Backspace);
    QTest::keyClick(Form2, Qt::Key_Backspace);
    QCOMPARE(caption(), std::string("D:\\b.jpg"));
    QTest::keyClick(Form2, Qt::Key_Return);  // does nothing here
    QCOMPARE(caption(), std::string("D:\\b.jpg"));
    QCOMPARE(Form1->ListBox2->ItemIndex(), 2);  // stepping leaves the main selection alone
  }

  // In a folder of one picture the next step shows the picture itself: nothing more is
  // decoded ahead of it (the reads of the file from its start count the decodes).
  void aLonePictureIsNotDecodedAhead() {
    QVERIFY(QDir(drive_->path()).mkdir("one"));
    fixtures::writeJpeg(at("one/only.jpg"), {.width = 100, .height = 80, .seed = 4});
    const fixtures::SlowReads reads(fixtures::SlowReads::Kind::Trickle, "only.jpg");
    Form1->ComboBox1->SetText("D:\\one\\");
    QTest::keyClick(Form1->ComboBox1, Qt::Key_Return);
    clickItem(Form1->ListBox2, "only.jpg");
    QCOMPARE(fixtures::SlowReads::starts(), 1);  // the preview
    doubleClickItem(Form1->ListBox2, "only.jpg");
    QTRY_COMPARE(caption(), std::string("D:\\one\\only.jpg"));
    QTest::qWait(300);  // time for a decode ahead to begin, were one asked for
    QCOMPARE(fixtures::SlowReads::starts(), 2);
    QTest::keyClick(Form2, Qt::Key_Space);  // onto itself, read again as any step is
    QCOMPARE(caption(), std::string("D:\\one\\only.jpg"));
  }

  // A step back shows the picture just left without reading it again, as it was shown; a
  // file changed since is read again. Leaving the folder lets it go. The reads of the file
  // from its start count the decodes.
  void aStepBackShowsThePictureJustLeft_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("kept") << "";
    QTest::newRow("the file changed") << "change";
    QTest::newRow("the folder left") << "leave";
  }
  void aStepBackShowsThePictureJustLeft() {
    QFETCH(QString, meanwhile);
    fixtures::waitForTheClockToPass(at("c.jpg"));
    const fixtures::SlowReads reads(fixtures::SlowReads::Kind::Trickle, "b.jpg");
    openViewer("a.jpg");
    QTest::keyClick(Form2, Qt::Key_Space);
    QCOMPARE(caption(), std::string("D:\\b.jpg"));
    const QImage first = Form2->Image1->Decoded();
    QTest::keyClick(Form2, Qt::Key_Space);
    QCOMPARE(caption(), std::string("D:\\c.jpg"));
    const int starts = fixtures::SlowReads::starts();
    if (meanwhile == "change") {
      fixtures::writeJpeg(at("b.jpg"), {.width = 320, .height = 240, .seed = 7});
    } else if (meanwhile == "leave") {
      QVERIFY(QDir(drive_->path()).mkdir("other"));
      fixtures::enterPath("D:\\other\\");
      // Nothing kept, nothing decoded ahead.
      QTRY_COMPARE(picture::MemoryBudget::decodes().used(), std::size_t(0));
      return;
    }
    QTest::keyClick(Form2, Qt::Key_Backspace);
    QCOMPARE(caption(), std::string("D:\\b.jpg"));
    QCOMPARE(fixtures::SlowReads::starts(), starts + (meanwhile.isEmpty() ? 0 : 1));
    if (meanwhile == "change")
      QCOMPARE(Form2->Image1->PictureSize(), QSize(320, 240));
    else
      QCOMPARE(Form2->Image1->Decoded(), first);
  }

  void slideShowAndActivation() {
    openViewer("a.jpg");
    QTest::mouseClick(Form2->SpeedButton3, Qt::LeftButton);
    QVERIFY(SlideShowOn);
    Form2->Timer1->Tick();
    Form2->Timer1->Tick();
    QCOMPARE(caption(), std::string("D:\\c.jpg"));
    Form2->Timer1->Tick();
    QCOMPARE(caption(), std::string("D:\\a.jpg"));

    // Double-clicking the picture brings the main window forward; the show goes on behind it.
    QTest::mouseDClick(Form2->Image1, Qt::LeftButton);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
    Form2->Timer1->Tick();
    QCOMPARE(caption(), std::string("D:\\b.jpg"));

    // Coming back shows the main selection again and stops the show.
    clickItem(Form1->ListBox2, "c.jpg");
    Form2->Show();
    QTRY_COMPARE(caption(), std::string("D:\\c.jpg"));
    QVERIFY(!SlideShowOn);
    Form2->Timer1->Tick();
    QCOMPARE(caption(), std::string("D:\\c.jpg"));
  }

  void resizeKeepsPictureArea() {
    openViewer("a.jpg");
    Form2->showNormal();
    Form2->resize(500, 420);
    QTRY_COMPARE(Form2->Image1->Width(), Form2->Width() - 8);
    QCOMPARE(Form2->Image1->Height(), Form2->Height() - 63);
  }

  void viewerUsesCurrentFolderNotTypedText() {
    clickItem(Form1->ListBox2, "a.jpg");
    Form1->ComboBox1->lineEdit()->setText("D:\\elsewhere\\");  // typed, Enter not pressed
    QTest::mouseClick(Form1->Image1, Qt::LeftButton);
    QTRY_COMPARE(caption(), std::string("D:\\a.jpg"));
  }

  void listChangedUnderViewerReportsOnce() {
    openViewer("c.jpg");
    QTest::mouseClick(Form2->SpeedButton3, Qt::LeftButton);
    QVERIFY(QDir(drive_->path()).mkdir("one"));
    fixtures::writeJpeg(at("one/only.jpg"), {});
    Form1->Show();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
    fixtures::enterPath("D:\\one\\");
    QCOMPARE(items(Form1->ListBox2), QStringList({"only.jpg"}));

    fixtures::BoxAnswerer boxes;
    Form2->Timer1->Tick();  // index 0 of the new list: its only file
    QCOMPARE(caption(), std::string("D:\\one\\only.jpg"));
    Form2->Timer1->Tick();  // index 1 addresses nothing
    Form2->Timer1->Tick();
    QCOMPARE(boxes.texts, QStringList({"List index out of bounds (1)"}));
    QVERIFY(!SlideShowOn);
  }

  void ticksWaitWhileErrorBoxIsOpen() {
    fixtures::writeFile(at("b.jpg"), "broken");
    openViewer("a.jpg");
    QTest::mouseClick(Form2->SpeedButton3, Qt::LeftButton);
    int indexDuringBox = -2;
    fixtures::BoxAnswerer boxes([&] {
      Form2->Timer1->Tick();  // a tick while the box is open must not step again
      indexDuringBox = ViewerIndex;
    });
    Form2->Timer1->Tick();
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(indexDuringBox, 1);
    QCOMPARE(Form2->Image1->PictureSize(), QSize(300, 200));  // the picture before stays
    QCOMPARE(caption(), std::string("D:\\a.jpg"));
    Form2->Timer1->Tick();  // the show goes on from the failed entry
    QCOMPARE(caption(), std::string("D:\\c.jpg"));
  }

  // A failed load on activation: the caption, the picture area, the count, the
  // index and the slide show all stay as they were.
  void failedActivationChangesNothing() {
    Form2->Timer1->SetInterval(3600 * 1000);  // the test ticks by itself
    QVERIFY(QDir(drive_->path()).mkdir("broken"));
    fixtures::writeFile(at("broken/bad.jpg"), "broken");
    openViewer("b.jpg");
    QTest::mouseClick(Form2->SpeedButton3, Qt::LeftButton);
    QVERIFY(SlideShowOn);
    QTest::mouseDClick(Form2->Image1, Qt::LeftButton);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
    // An area no activation would give, so that one that sized it would show.
    Form2->Image1->SetWidth(50);
    Form2->Image1->SetHeight(40);

    fixtures::BoxAnswerer boxes;
    fixtures::enterPath("D:\\broken\\");
    clickItem(Form1->ListBox2, "bad.jpg");  // the preview fails
    QTest::keyClick(Form1->ListBox2, Qt::Key_Return);
    QTRY_COMPARE(boxes.texts.size(), 2);
    QVERIFY2(boxes.texts[1].contains("D:\\broken\\bad.jpg"), qPrintable(boxes.texts[1]));
    QCOMPARE(caption(), std::string("D:\\b.jpg"));
    QCOMPARE(Form2->Image1->PictureSize(), QSize(200, 400));
    QCOMPARE(Form2->Image1->size(), QSize(50, 40));
    QCOMPARE(ViewerCount, 3);
    QCOMPARE(ViewerIndex, 1);
    QVERIFY(SlideShowOn);
  }

  // The caption names the new picture only once it is loaded: while the viewer
  // draws it during decoding, the caption still names the one before.
  void captionFollowsTheLoad() {
    fixtures::writeJpeg(at("big.jpg"), {.width = 1600, .height = 1200, .progressive = true});
    fixtures::enterPath("D:\\");
    openViewer("a.jpg");
    QTest::mouseDClick(Form2->Image1, Qt::LeftButton);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));

    bool activating = false;
    QStringList captionsWhileDrawn;
    const EventWatch paints(Form2->Image1, QEvent::Paint, [&] {
      if (activating) captionsWhileDrawn << QString::fromStdString(caption());
    });
    const auto restore =
        qScopeGuard([original = Form2->OnActivate] { Form2->OnActivate = original; });
    Form2->OnActivate = [&] {
      activating = true;
      Form2->FormActivate();
      activating = false;
    };
    clickItem(Form1->ListBox2, "big.jpg");
    QTest::mouseClick(Form1->Image1, Qt::LeftButton);
    QTRY_COMPARE(caption(), std::string("D:\\big.jpg"));
    QVERIFY(!captionsWhileDrawn.isEmpty());  // the picture was drawn while it was decoded
    QCOMPARE(captionsWhileDrawn.filter("big.jpg"), QStringList());
  }

  void openingWithNothingSelected() {
    fixtures::BoxAnswerer boxes;
    QTest::keyClick(Form1->ListBox2, Qt::Key_Return);
    QTRY_COMPARE(boxes.texts, QStringList({"List index out of bounds (-1)"}));
    QCOMPARE(caption(), std::string("Form2"));
  }
};

QUILLORA_TEST_MAIN(TestPictures)
#include "test_pictures.moc"

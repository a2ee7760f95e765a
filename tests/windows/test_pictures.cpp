// The preview pane and the viewer, driven through real widgets and input
// events over real JPEG files that drive D: points at.
#include "fixtures.h"
#include "picture.h"
#include "program.h"

#include <QDir>
#include <QTemporaryDir>

using fixtures::clickItem;
using fixtures::doubleClickItem;
using fixtures::items;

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
    QCOMPARE(Form1->Label6->Caption(), FormatSize(QFileInfo(at("a.jpg")).size()));
    QVERIFY(PreviewLoaded);

    // The hand stays after the list has become empty.
    QVERIFY(QDir(drive_->path()).mkdir("empty"));
    fixtures::writeJpeg(at("empty/x.jpeg"), {});
    fixtures::enterPath("D:\\empty\\");
    QCOMPARE(Form1->ListBox2->Count(), 0);
    QCOMPARE(Form1->Image1->GetCursor(), tk::Cursor::crHandPoint);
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

  void openingWithNothingSelected() {
    fixtures::BoxAnswerer boxes;
    QTest::keyClick(Form1->ListBox2, Qt::Key_Return);
    QTRY_COMPARE(boxes.texts, QStringList({"List index out of bounds (-1)"}));
    QCOMPARE(caption(), std::string("Form2"));
  }
};

QUILLORA_TEST_MAIN(TestPictures)
#include "test_pictures.moc"

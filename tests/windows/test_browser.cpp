// The main window's folder and file lists, driven through real widgets and
// input events over a real folder tree that drive D: points at.
#include "fixtures.h"
#include "program.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

using fixtures::clickItem;
using fixtures::doubleClickItem;
using fixtures::items;
using fixtures::pathBox;

// Each test builds a folder tree, starts the program, sends clicks and keys to the folder list and
// compares both lists, the path box, the file count and any error boxes. Two temporary folders are
// renewed before every test: one stands behind the drive, the other is the process's working
// folder, where an empty path leads. The drive mapping is an environment variable, so it has to be
// set before the program starts. A tree is normally laid out before the start as well; tests of
// failing listings delete folders afterwards, while the list still shows them.
class TestBrowser : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> drive_;
  // The current directory during a test, kept apart from the drive so that a listing shows which
  // of the two was read.
  std::unique_ptr<QTemporaryDir> work_;

  QString at(const QString& rel) const { return drive_->filePath(rel); }
  // mkpath creates missing parents too, so "Photos/2005" makes both folders.
  void mkdir(const QString& rel) const { QVERIFY(QDir().mkpath(at(rel))); }
  void file(const QString& rel) const { fixtures::writeJpeg(at(rel), {}); }

 private Q_SLOTS:
  // Assigning the new pointers destroys the previous test's folders, so nothing carries over from
  // one tree to the next.
  void init() {
    drive_ = std::make_unique<QTemporaryDir>();
    work_ = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(work_->path());
    qputenv("QUILLORA_DRIVES", ("D=" + drive_->path()).toUtf8());
  }

  // Runs after a failed test as well. Only startListsDriveD makes "ro"; elsewhere the chmod finds
  // nothing and its result is ignored.
  void cleanup() {
    fixtures::stopProgram();
    chmod(QFile::encodeName(at(QStringLiteral("ro"))).constData(), 0755);
  }

  void startListsDriveD() {
    mkdir(QStringLiteral("Photos/2005"));
    mkdir(QStringLiteral("music"));
    mkdir(QStringLiteral(".hidden"));
    mkdir(QStringLiteral("ro"));
    // The mode has to change after the folder exists; cleanup makes it writable again.
    chmod(QFile::encodeName(at(QStringLiteral("ro"))).constData(), 0555);
    mkdir(QStringLiteral("sys"));
    fixtures::setDosAttrib(at(QStringLiteral("sys")), 0x14);
    mkdir(QStringLiteral("unindexed"));
    fixtures::setDosAttrib(at(QStringLiteral("unindexed")), 0x2010);
    mkdir(QStringLiteral("x.jpg"));  // a folder named like a picture shows in both lists
    for (const char* name : {"a.jpg", "B.JPG", "c.jpeg", ".h.jpg", "IMG_10.jpg", "IMG_2.jpg"})
      file(QString::fromLatin1(name));
    file(QStringLiteral("unindexed.jpg"));
    fixtures::setDosAttrib(at(QStringLiteral("unindexed.jpg")), 0x2020);
    file(QStringLiteral("normal.jpg"));
    fixtures::setDosAttrib(at(QStringLiteral("normal.jpg")), 0);

    fixtures::startProgram();
    // Four of the seven folders stay out: the dot folder, the one without write permission and the
    // two given attributes. Order ignores case, so "music" comes before "Photos".
    QCOMPARE(items(Form1->ListBox1), QStringList({"music", "Photos", "x.jpg"}));
    // A leading dot hides a folder but not a file: ".h.jpg" is listed. "c.jpeg" and the two files
    // given attributes are left out, "B.JPG" matches despite its case, and digits sort by value, 2
    // before 10.
    QCOMPARE(items(Form1->ListBox2),
             QStringList({".h.jpg", "a.jpg", "B.JPG", "IMG_2.jpg", "IMG_10.jpg", "x.jpg"}));
    // The count is that of the list's entries, so the folder "x.jpg" is included.
    QCOMPARE(Form1->Label7->Caption(), std::string("6"));
    QCOMPARE(pathBox(), QStringLiteral("D:\\"));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Quillora"));
    QCOMPARE(Form1->centralWidget()->size(), QSize(450, 171));
    QCOMPARE(Form1->minimumSize(), Form1->maximumSize());  // not resizable
    QVERIFY(Form1->isVisible());
    for (QWidget* other : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form3),
                           static_cast<QWidget*>(Form4), static_cast<QWidget*>(Form5)})
      QVERIFY(!other->isVisible());
  }

  void stepInAndUp() {
    mkdir(QStringLiteral("Photos/2005"));
    file(QStringLiteral("Photos/2005/one.jpg"));
    fixtures::startProgram();

    doubleClickItem(Form1->ListBox1, QStringLiteral("Photos"));
    QCOMPARE(pathBox(), QStringLiteral("D:\\Photos\\"));
    QCOMPARE(items(Form1->ListBox1), QStringList({"..", "2005"}));

    // The click only selects; Enter then opens the selected entry.
    clickItem(Form1->ListBox1, QStringLiteral("2005"));
    QTest::keyClick(Form1->ListBox1, Qt::Key_Return);
    QCOMPARE(pathBox(), QStringLiteral("D:\\Photos\\2005\\"));
    QCOMPARE(items(Form1->ListBox2), QStringList({"one.jpg"}));
    QCOMPARE(Form1->Label7->Caption(), std::string("1"));

    // ".." goes up, and the trailing go-up step collapses.
    doubleClickItem(Form1->ListBox1, QStringLiteral(".."));
    // The path is shortened to the parent instead of reading "D:\Photos\2005\..\".
    QCOMPARE(pathBox(), QStringLiteral("D:\\Photos\\"));
    clickItem(Form1->ListBox1, QStringLiteral(".."));
    QTest::keyClick(Form1->ListBox1, Qt::Key_Return);
    QCOMPARE(pathBox(), QStringLiteral("D:\\"));
    QCOMPARE(items(Form1->ListBox1), QStringList({"Photos"}));

    // Enter with nothing selected goes up; at the root it stays there and collapses next time.
    QTest::keyClick(Form1->ListBox1, Qt::Key_Return);
    QCOMPARE(pathBox(), QStringLiteral("D:\\..\\"));
    QCOMPARE(items(Form1->ListBox1), QStringList({"Photos"}));
    QTest::keyClick(Form1->ListBox1, Qt::Key_Return);
    QCOMPARE(pathBox(), QStringLiteral("D:\\"));

    // A double-click with nothing selected (a fresh listing) goes up as well.
    doubleClickItem(Form1->ListBox1, QStringLiteral("Photos"));
    // Opening a folder leaves nothing selected, which the double-click below depends on.
    QCOMPARE(Form1->ListBox1->ItemIndex(), -1);
    // A point 3 pixels above the bottom edge lies below the two entries, so the double-click hits
    // no item.
    QTest::mouseDClick(Form1->ListBox1->viewport(), Qt::LeftButton, {},
                       QPoint(5, Form1->ListBox1->viewport()->height() - 3));
    QCOMPARE(pathBox(), QStringLiteral("D:\\"));
  }

  void failedListingFallsBack() {
    mkdir(QStringLiteral("gone"));
    mkdir(QStringLiteral("kept"));
    QVERIFY(QDir(work_->path()).mkdir(QStringLiteral("in-working-folder")));
    fixtures::startProgram();
    // Removed only after the start, so the list still offers an entry that can no longer be
    // opened.
    QVERIFY(QDir(at(QStringLiteral("gone"))).removeRecursively());

    fixtures::BoxAnswerer boxes;
    doubleClickItem(Form1->ListBox1, QStringLiteral("gone"));
    QCOMPARE(boxes.texts, QStringList({"Error"}));
    QCOMPARE(boxes.titles, QStringList({"test_browser"}));  // the executable's name
    // No path box or drive change came before, so the fallback is the empty path: the working folder.
    QCOMPARE(pathBox(), QString());
    // "kept" is absent, which shows that the listing came from the working folder and not from the
    // drive's root.
    QCOMPARE(items(Form1->ListBox1), QStringList({"..", "in-working-folder"}));
  }

  void secondFailureStops() {
    mkdir(QStringLiteral("Photos/2005"));
    fixtures::startProgram();
    // Entering a path makes the drive's root the fallback, unlike in failedListingFallsBack, where
    // it is still empty.
    fixtures::enterPath(QStringLiteral("D:\\Photos\\"));
    QCOMPARE(items(Form1->ListBox1), QStringList({"..", "2005"}));

    // Now neither the folder shown nor the fallback (an empty root) can be listed.
    QVERIFY(QDir(at(QStringLiteral("Photos"))).removeRecursively());
    fixtures::BoxAnswerer boxes;
    doubleClickItem(Form1->ListBox1, QStringLiteral("2005"));
    // One box for the folder and one for the fallback; a third attempt would add another. The
    // lists are then left empty with the path at the fallback.
    QCOMPARE(boxes.texts, QStringList({"Error", "Error"}));
    QCOMPARE(Form1->ListBox1->Count(), 0);
    QCOMPARE(Form1->ListBox2->Count(), 0);
    QCOMPARE(Form1->Label7->Caption(), std::string("0"));
    QCOMPARE(pathBox(), QStringLiteral("D:\\"));
  }

  void startWithoutDriveD() {
    // Replaces the mapping made by init, and must come before the start.
    qputenv("QUILLORA_DRIVES", ("C=" + drive_->path()).toUtf8());
    QVERIFY(QDir(work_->path()).mkdir(QStringLiteral("here")));
    // Has to exist before the start, because the error box already appears while the program is
    // starting.
    fixtures::BoxAnswerer boxes;
    fixtures::startProgram();
    QCOMPARE(boxes.texts, QStringList({"Error"}));
    QCOMPARE(pathBox(), QString());
    QCOMPARE(items(Form1->ListBox1), QStringList({"..", "here"}));
  }

  void exitFromMenuEndsProgram() {
    mkdir(QStringLiteral("Photos"));
    fixtures::startProgram();
    // A second window is open, so the exit is tested with more than the main window showing.
    Form4->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form4));
    QMenuBar* bar = Form1->MainMenu1;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(Form1->N1->menuAction()).center());
    // The entry is clicked at its place inside the open menu, so the menu has to be on screen
    // first.
    QTRY_VERIFY(Form1->N1->isVisible());
    QTest::mouseClick(Form1->N1, Qt::LeftButton, {}, Form1->N1->actionGeometry(Form1->N2).center());
    QVERIFY(tk::Application::instance()->Terminated());
  }
};

QUILLORA_TEST_MAIN(TestBrowser)
#include "test_browser.moc"

// The path box with its history, the open of a typed file path, and the drive
// chooser, driven as a user drives them over real folders.
#include "fixtures.h"
#include "program.h"
#include "properties.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

using fixtures::items;
using fixtures::pathBox;

// Checks where a typed, picked or chosen path leads by comparing the program's globals, such as
// CurrentPath and PreviousPath, with what the widgets show. Qt Test calls init before each test
// and each data row, so every case starts a fresh program over three new temporary folders that
// stand for C:, D: and E:. Input goes in through fixtures::enterPath or simulated keys and clicks,
// and the results are read from the lists, the boxes and the viewer's caption. Results that arrive
// through the event loop are polled with the QTRY macros. The expected values depend on the exact
// tree that init builds, so a file added there can change several rows.
class TestPathBox : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> c_, d_, e_;

  QString at(const QString& rel) const { return d_->filePath(rel); }
  // A failed QVERIFY returns from this helper only: the failure is recorded, but the caller runs
  // on to its next line. The same holds for the checks in closeViewer and pickInChooser.
  void mkdir(const QString& rel) const { QVERIFY(QDir().mkpath(at(rel))); }
  void jpeg(const QString& rel) const { fixtures::writeJpeg(at(rel), {}); }

  // The entries come oldest first, so a newly entered text is the last one.
  static QStringList history() {
    QStringList out;
    for (int i = 0; i < Form1->ComboBox1->Count(); ++i)
      out << QString::fromStdString(Form1->ComboBox1->Item(i));
    return out;
  }

  // As the user does: the viewer's close box, then back to the main window.
  static void closeViewer() {
    Form2->close();
    Form1->Show();
    // The window system activates a window some time after Show, hence the polling before a test
    // sends more input.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
  }

  // Tells whether the drop-down list is open; the chooser itself can be visible while that list is
  // closed.
  bool chooserOpen() const { return Form1->ShellComboBox1->view()->isVisible(); }
  // Opens the chooser as a user must, first the strip, then the box, and walks to the row with the
  // arrow keys. As it takes an argument and stands outside the slots, Qt Test does not run it as a
  // test of its own.
  void pickInChooser(int row) {
    tk::ShellComboBox* chooser = Form1->ShellComboBox1;
    QTest::mouseClick(Form1->Label1, Qt::LeftButton);
    QVERIFY(chooser->isVisible());
    QTest::mouseClick(chooser, Qt::LeftButton);
    QTRY_VERIFY(chooserOpen());
    // The walk starts at the current row, with -1 taken as row 0. From row 2, a target of 4 takes
    // two Downs and a target of 0 two Ups; at most one of the loops runs, and for the current row
    // only Return is sent.
    const int from = std::max(chooser->ItemIndex(), 0);
    for (int i = from; i < row; ++i) QTest::keyClick(chooser->view(), Qt::Key_Down);
    for (int i = from; i > row; --i) QTest::keyClick(chooser->view(), Qt::Key_Up);
    QTest::keyClick(chooser->view(), Qt::Key_Return);
    QCOMPARE(chooser->ItemIndex(), row);
  }

 private Q_SLOTS:
  void init() {
    c_ = std::make_unique<QTemporaryDir>();
    d_ = std::make_unique<QTemporaryDir>();
    e_ = std::make_unique<QTemporaryDir>();
    qputenv("QUILLORA_DRIVES", ("C=" + c_->path() + ";D=" + d_->path() + ";E=" + e_->path()).toUtf8());
    // The home folder lies on D: and the XDG variables are cleared, so that the settings of the
    // machine running the tests do not decide where the documents folder is. The chooser's
    // documents row expects D:\home\Documents\.
    qputenv("HOME", at("home").toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DOCUMENTS_DIR");
    qunsetenv("XDG_PUBLICSHARE_DIR");
    mkdir("home/Documents/letters");
    mkdir("Photos");
    jpeg("Photos/Cat.jpg");
    jpeg("Photos/other.jpg");
    // The capitals matter: pendingNameFoldsOnlyLatin types this name in small letters. Likewise
    // Cat.jpg here and cat.jpg in "other" differ only in ASCII case, for pendingOpenStaysSet.
    jpeg("Photos/КОТ.jpg");
    mkdir("other");
    jpeg("other/cat.jpg");
    mkdir("ro");
    jpeg("ro/r.jpg");
    // Only after r.jpg is written, since a folder without write permission takes no new files.
    chmod(QFile::encodeName(at("ro")).constData(), 0555);
    mkdir("hid");
    fixtures::setDosAttrib(at("hid"), 0x12);
    fixtures::writeFile(at("notes.txt"), "notes");
    for (const char* name : {"a.jpg", "pic.jpg", "ropic.jpg", "unindexed.jpg"}) jpeg(name);
    fixtures::setDosAttrib(at("ropic.jpg"), 0x21);
    fixtures::setDosAttrib(at("unindexed.jpg"), 0x2020);
    // Write bits of the group or others only: not read-only.
    mkdir("modes/shared");
    jpeg("modes/group.jpg");
    chmod(QFile::encodeName(at("modes/shared")).constData(), 0575);
    chmod(QFile::encodeName(at("modes/group.jpg")).constData(), 0464);
    QVERIFY(QFile::link(at("Photos"), at("modes/photos-link")));
    // One differently named folder on each of C: and E: shows which drive the folder list has
    // read.
    QVERIFY(QDir(c_->path()).mkdir("windows"));
    QVERIFY(QDir(e_->path()).mkdir("usb-folder"));
    fixtures::startProgram();
  }
  void cleanup() {
    fixtures::stopProgram();
    // Without write permission on "ro", r.jpg could not be deleted when the temporary folder is
    // removed, which happens at the next init or with the test object. "modes/shared" needs no
    // such step: it is empty, and removing it takes write permission on its parent only.
    chmod(QFile::encodeName(at("ro")).constData(), 0755);
  }

  void enter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("current");  // CurrentPath afterwards
    QTest::addColumn<QString>("box");      // the path box afterwards
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("viewer");   // the viewer's caption, or empty when it stays closed
    QTest::addColumn<int>("errors");
    // The root also holds unindexed.jpg and notes.txt, and neither is expected in the file list,
    // while the read-only ropic.jpg is.
    const QStringList root{"a.jpg", "pic.jpg", "ropic.jpg"};
    // The comparison is by order too: the Cyrillic name comes first, although its letters have
    // higher code points than the Latin ones.
    const QStringList photos{"КОТ.jpg", "Cat.jpg", "other.jpg"};
    QTest::newRow("folder") << "D:\\Photos" << "D:\\Photos\\" << "D:\\Photos\\" << photos << "" << 0;
    QTest::newRow("folder with backslash")
        << "D:\\Photos\\" << "D:\\Photos\\" << "D:\\Photos\\" << photos << "" << 0;
    QTest::newRow("root") << "D:\\" << "D:\\" << "D:\\" << root << "" << 0;
    QTest::newRow("read-only folder changes nothing")
        << "D:\\ro" << "D:\\" << "D:\\ro" << root << "" << 0;
    QTest::newRow("read-only folder with backslash")
        << "D:\\ro\\" << "D:\\ro\\" << "D:\\ro\\" << QStringList{"r.jpg"} << "" << 0;
    QTest::newRow("JPEG file opens the viewer")
        << "D:\\Photos\\other.jpg" << "D:\\Photos\\" << "D:\\Photos\\" << photos
        << "D:\\Photos\\other.jpg" << 0;
    // The folder part keeps the case in which it was typed, while the file name takes the case of
    // the listed entry: CAT.JPG gives d:\photos\Cat.jpg.
    QTest::newRow("file typed in other case")
        << "d:\\photos\\CAT.JPG" << "d:\\photos\\" << "d:\\photos\\" << photos
        << "d:\\photos\\Cat.jpg" << 0;
    QTest::newRow("other file lists its folder") << "D:\\notes.txt" << "D:\\" << "D:\\" << root << "" << 0;
    QTest::newRow("read-only JPEG changes nothing")
        << "D:\\Photos\\..\\ropic.jpg" << "D:\\" << "D:\\Photos\\..\\ropic.jpg" << root << "" << 0;
    QTest::newRow("unindexed JPEG changes nothing")
        << "D:\\unindexed.jpg" << "D:\\" << "D:\\unindexed.jpg" << root << "" << 0;
    QTest::newRow("hidden folder is passed over, then not listed")
        << "D:\\hid" << "D:\\" << "D:\\" << root << "" << 1;
    QTest::newRow("nonexistent path") << "D:\\nothing" << "D:\\" << "D:\\" << root << "" << 1;
    QTest::newRow("wildcards") << "D:\\*.jpg" << "D:\\" << "D:\\" << root << "" << 0;
    // A path ending in "\." names the folder itself, with its attributes.
    QTest::newRow("folder typed with a dot")
        << "D:\\Photos\\." << "D:\\Photos\\.\\" << "D:\\Photos\\.\\" << photos << "" << 0;
    QTest::newRow("read-only folder typed with a dot changes nothing")
        << "D:\\ro\\." << "D:\\" << "D:\\ro\\." << root << "" << 0;
    // Unlike D:\hid without the dot, this opens no error box: the typed text becomes CurrentPath
    // as it stands, with no backslash added, and the file list is empty.
    QTest::newRow("hidden folder typed with a dot is passed over")
        << "D:\\hid\\." << "D:\\hid\\." << "D:\\hid\\." << QStringList() << "" << 0;
    QTest::newRow("folder others may write")
        << "D:\\modes\\shared" << "D:\\modes\\shared\\" << "D:\\modes\\shared\\" << QStringList()
        << "" << 0;
    QTest::newRow("JPEG the group may write opens the viewer")
        << "D:\\modes\\group.jpg" << "D:\\modes\\" << "D:\\modes\\" << QStringList{"group.jpg"}
        << "D:\\modes\\group.jpg" << 0;
    QTest::newRow("link to a folder")
        << "D:\\modes\\photos-link" << "D:\\modes\\photos-link\\" << "D:\\modes\\photos-link\\"
        << photos << "" << 0;
  }
  void enter() {
    QFETCH(QString, typed);
    QFETCH(QString, current);
    QFETCH(QString, box);
    QFETCH(QStringList, files);
    QFETCH(QString, viewer);
    QFETCH(int, errors);
    // Has to exist before the path is entered: a modal box with nobody to answer it would hold up
    // the test.
    fixtures::BoxAnswerer boxes;
    fixtures::enterPath(typed);
    QCOMPARE(boxes.texts.size(), errors);
    QCOMPARE(QString::fromStdString(CurrentPath), current);
    QCOMPARE(pathBox(), box);
    QCOMPARE(items(Form1->ListBox2), files);
    // The program is fresh, so the typed text is the only history entry and stands at index 0.
    QCOMPARE(Form1->ComboBox1->Item(0), typed.toStdString());  // kept as typed
    if (viewer.isEmpty())
      QVERIFY(!Form2->isVisible());
    else
      QTRY_COMPARE(QString::fromStdString(Form2->Caption()), viewer);
    if (current == "D:\\" && box != "D:\\") QCOMPARE(PreviousPath, std::string());  // state restored
  }

  void historyKeepsLastFive() {
    const QStringList typed{"D:\\Photos", "D:\\nowhere", "D:\\", "D:\\ro\\", "D:\\Photos", "E:\\"};
    fixtures::BoxAnswerer boxes;
    for (const QString& text : typed) fixtures::enterPath(text);
    // Six texts go in and the first drops out, leaving the other five in the order typed. The
    // single error box comes from D:\nowhere, which is kept in the history all the same.
    QCOMPARE(history(), typed.mid(1));
    QCOMPARE(boxes.texts, QStringList({"Error"}));
  }

  // Typed key by key, a text that begins an earlier one goes where it was typed:
  // the box completes nothing from its history.
  void prefixesOfEarlierTextsGoWhereTyped() {
    struct Step {
      QString typed;
      QString current;  // CurrentPath after Enter
      QString viewer;   // the viewer's caption when the Enter opened it
    };
    const QList<Step> steps = {
        {"D:\\home\\Documents\\letters\\", "D:\\home\\Documents\\letters\\", ""},
        {"D:\\home\\Documents\\", "D:\\home\\Documents\\", ""},
        {"D:\\home\\", "D:\\home\\", ""},
        {"D:\\Photos\\other.jpg", "D:\\Photos\\", "D:\\Photos\\other.jpg"},
        // other.jpg stays pending: its folder opens it again.
        {"D:\\Photos\\", "D:\\Photos\\", "D:\\Photos\\other.jpg"},
        {"D:\\Photos", "D:\\Photos\\", "D:\\Photos\\other.jpg"},
        {"D:\\", "D:\\", ""},
    };
    fixtures::BoxAnswerer boxes;
    QStringList typed;
    for (const Step& step : steps) {
      // A viewer left open from the step before would make the visibility check at the end of this
      // step meaningless.
      if (Form2->isVisible()) {
        Form2->close();
        Form1->Show();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
      }
      fixtures::enterPath(step.typed);
      typed << step.typed;
      QCOMPARE(QString::fromStdString(CurrentPath), step.current);
      QCOMPARE(pathBox(), step.current);
      if (!step.viewer.isEmpty())
        QTRY_COMPARE(QString::fromStdString(Form2->Caption()), step.viewer);
      QCOMPARE(Form2->isVisible(), !step.viewer.isEmpty());
    }
    // Seven texts were typed, so the third to the seventh remain, as typed: D:\Photos has no
    // backslash here, though the box showed one.
    QCOMPARE(history(), typed.mid(typed.size() - 5));
    QCOMPARE(boxes.texts, QStringList());
  }

  // Picking a history entry only puts it into the text; Enter goes there.
  void pickingFromHistoryOnlyFillsTheText() {
    fixtures::enterPath("D:\\Photos\\");
    fixtures::enterPath("D:\\other\\");
    tk::ComboBox* box = Form1->ComboBox1;
    // Five pixels from the right edge lies the arrow that opens the list; a click further left
    // would land in the text field.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 5, box->height() / 2));
    QTRY_VERIFY(box->view()->isVisible());
    // As many Ups as there are entries reach the top from any row, and those left over do nothing
    // there. The top entry is the oldest, D:\Photos\.
    for (int i = 0; i < box->Count(); ++i) QTest::keyClick(box->view(), Qt::Key_Up);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(pathBox(), QStringLiteral("D:\\Photos\\"));
    QCOMPARE(QString::fromStdString(CurrentPath), QStringLiteral("D:\\other\\"));
    QCOMPARE(items(Form1->ListBox2), QStringList({"cat.jpg"}));
    QCOMPARE(history(), QStringList({"D:\\Photos\\", "D:\\other\\"}));

    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCOMPARE(QString::fromStdString(CurrentPath), QStringLiteral("D:\\Photos\\"));
    QCOMPARE(items(Form1->ListBox2), QStringList({"КОТ.jpg", "Cat.jpg", "other.jpg"}));
    // Entering a text that is already in the history adds it again at the end; the earlier entry
    // stays where it was.
    QCOMPARE(history(), QStringList({"D:\\Photos\\", "D:\\other\\", "D:\\Photos\\"}));
  }

  // The typed file stays pending: a later folder that holds a file of that name, in any
  // ASCII case, opens the viewer on it, until another file path is entered.
  void pendingOpenStaysSet() {
    fixtures::enterPath("D:\\Photos\\Cat.jpg");
    QTRY_COMPARE(Form2->Caption(), std::string("D:\\Photos\\Cat.jpg"));
    closeViewer();
    fixtures::enterPath("D:\\other\\");  // holds cat.jpg
    QCOMPARE(items(Form1->ListBox2), QStringList({"cat.jpg"}));
    QCOMPARE(Form1->ListBox2->ItemIndex(), 0);
    QTRY_COMPARE(Form2->Caption(), std::string("D:\\other\\cat.jpg"));
    closeViewer();
    // Through the folder list too, and again on the way back.
    fixtures::clickItem(Form1->ListBox1, "..");
    QTest::keyClick(Form1->ListBox1, Qt::Key_Return);
    QCOMPARE(QString::fromStdString(CurrentPath), QStringLiteral("D:\\"));
    // The root has no file called Cat.jpg in any case, so passing through it opens nothing, and
    // the pending name survives for the return to Photos.
    QVERIFY(!Form2->isVisible());
    fixtures::clickItem(Form1->ListBox1, "Photos");
    QTest::keyClick(Form1->ListBox1, Qt::Key_Return);
    QTRY_COMPARE(Form2->Caption(), std::string("D:\\Photos\\Cat.jpg"));
    closeViewer();
    // A new file path replaces the pending name; a folder path keeps it.
    fixtures::enterPath("D:\\Photos\\other.jpg");
    QTRY_COMPARE(Form2->Caption(), std::string("D:\\Photos\\other.jpg"));
    closeViewer();
    fixtures::enterPath("D:\\other");
    // "other" holds only cat.jpg, so the pending other.jpg finds no match: nothing is selected,
    // yet the name and the flag stay set for a later folder.
    QCOMPARE(Form1->ListBox2->ItemIndex(), -1);
    QVERIFY(!Form2->isVisible());
    QCOMPARE(PendingFileName, std::string("other.jpg"));
    QVERIFY(OpenPending);
  }

  void pendingNameFoldsOnlyLatin() {
    fixtures::enterPath("D:\\Photos\\кот.jpg");  // the file is КОТ.jpg
    // The folder is entered even though no listed file matches the typed name.
    QCOMPARE(QString::fromStdString(CurrentPath), QStringLiteral("D:\\Photos\\"));
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form1->ListBox2->ItemIndex(), -1);
  }

  void stripHoverAndHint() {
    QCOMPARE(Form1->Label1->toolTip(), QStringLiteral("Открыть проводник"));
    QTest::mouseMove(Form1->Label1, QPoint(100, 5));
    QTRY_COMPARE(Form1->Label1->FontColor(), QColor(0, 0, 255));
    QTest::mouseMove(Form1->ListBox2, QPoint(10, 10));
    QTRY_COMPARE(Form1->Label1->FontColor(), tk::colorByName("clWindowText"));
  }

  void chooserOverTheStrip() {
    QVERIFY(!Form1->ShellComboBox1->isVisible());
    QTest::mouseClick(Form1->Label1, Qt::LeftButton, {}, QPoint(140, 5));  // the spaces are part of it
    QVERIFY(Form1->ShellComboBox1->isVisible());
    QCOMPARE(Form1->ShellComboBox1->geometry(), QRect(3, 0, 157, 22));
    // Losing the focus hides it.
    QTest::mouseClick(Form1->ShellComboBox1, Qt::LeftButton);
    QTRY_VERIFY(chooserOpen());
    // The drop-down list is closed first, so that the click on the folder list is what takes the
    // focus from the chooser.
    QTest::keyClick(Form1->ShellComboBox1->view(), Qt::Key_Escape);
    QTRY_VERIFY(!chooserOpen());
    QTest::mouseClick(Form1->ListBox1->viewport(), Qt::LeftButton, {}, QPoint(5, 100));
    QTRY_VERIFY(!Form1->ShellComboBox1->isVisible());
  }

  void pickInChooser_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("folders");
    // Rows: My Computer, C:, D:, E:, documents, control panel.
    QTest::newRow("a drive lists its root") << 3 << "E:\\" << QStringList{"usb-folder"};
    QTest::newRow("another drive") << 1 << "C:\\" << QStringList{"windows"};
    QTest::newRow("the documents folder")
        << 4 << "D:\\home\\Documents\\" << QStringList{"..", "letters"};
    // This row and the control panel name no folder on a drive, so Photos, entered beforehand,
    // stays current. It has no subfolders, which leaves only "..".
    QTest::newRow("My Computer lists the folder again") << 0 << "D:\\Photos\\" << QStringList{".."};
    QTest::newRow("the control panel lists the folder again")
        << 5 << "D:\\Photos\\" << QStringList{".."};
  }
  void pickInChooser() {
    QFETCH(int, row);
    QFETCH(QString, current);
    QFETCH(QStringList, folders);
    // The rows are addressed by number, so an entry more or less would shift them onto other
    // targets.
    QCOMPARE(Form1->ShellComboBox1->count(), 6);
    // An unexpected "Error" box is answered, so that it fails the test instead of waiting.
    fixtures::BoxAnswerer boxes;
    fixtures::enterPath("D:\\Photos");
    pickInChooser(row);
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(QString::fromStdString(CurrentPath), current);
    QCOMPARE(pathBox(), current);
    QCOMPARE(items(Form1->ListBox1), folders);
    // Holds for every row, also for the two that list Photos again: there the previous and the
    // current path are the same.
    QCOMPARE(PreviousPath, std::string("D:\\Photos\\"));
    QVERIFY(!Form1->ShellComboBox1->isVisible());
  }
};

QUILLORA_TEST_MAIN(TestPathBox)
#include "test_pathbox.moc"

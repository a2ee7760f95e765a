// The drive chooser driven as a user drives it: entries picked in its drop-down
// with keys or the mouse, the focus moved away, over drives in temporary folders.
#include <QAbstractItemView>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "boxes.h"
#include "drives.h"
#include "shellcombobox.h"

#include <pwd.h>
#include <unistd.h>

namespace {

QStringList texts(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

// Activates a window also where no window manager would (a bare X server).
bool activate(QWidget& window) {
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

// The chooser in a window beside another control that can take the focus. Its
// Click hides it, as the browser's does; each event is logged with the entry
// that is selected when it runs.
struct Chooser {
  QWidget window;
  tk::ShellComboBox* box = new tk::ShellComboBox(&window);
  QLineEdit* other = new QLineEdit(&window);
  QStringList log;

  Chooser() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(box);
    layout->addWidget(other);
    box->OnClick = [this] {
      log << "click " + selected();
      box->hide();
    };
    box->OnChange = [this] { log << "change " + selected(); };
    window.show();
  }

  QString selected() const {
    return QString::number(box->ItemIndex()) + ' ' + QString::fromStdString(box->Path());
  }

  // A click on the closed chooser drops its list down.
  bool openList() {
    QTest::mouseClick(box, Qt::LeftButton);
    return QTest::qWaitFor([this] { return box->view()->isVisible(); });
  }

  QRect rowRect(int row) const { return box->view()->visualRect(box->model()->index(row, 0)); }
};

}  // namespace

class TestShellComboBox : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir temp_;

  // The mount table the removable volumes are read from; <u> is this user's name.
  void writeMountInfo(const QByteArray& lines) {
    const QString path = temp_.filePath(QStringLiteral("mountinfo"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(lines).replace("<u>", getpwuid(getuid())->pw_name));
    file.close();
    platform::SetMountInfo(QFile::encodeName(path).toStdString());
  }

  void useDrives(const QByteArray& table) {
    qputenv("QUILLORA_DRIVES", QByteArray(table).replace("<tmp>", QFile::encodeName(temp_.path())));
  }

 private Q_SLOTS:
  // Entries: 0 My Computer, 1 C:, 2 D: (home), 3 the documents folder, 4 the control panel.
  void initTestCase() {
    QVERIFY(temp_.isValid());
    for (const char* folder : {"c", "home/Documents"})
      QVERIFY(QDir(temp_.path()).mkpath(QLatin1String(folder)));
    qputenv("HOME", QFile::encodeName(temp_.filePath(QStringLiteral("home"))));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_PUBLICSHARE_DIR"})
      qunsetenv(name);
    writeMountInfo({});  // no volume of this machine's
  }

  void init() { useDrives("C=<tmp>/c;D=<tmp>/home"); }

  void pickWithKeys_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("picked");
    QTest::newRow("drive") << 0 << int(Qt::Key_Down) << 1 << "1 C:\\";
    QTest::newRow("documents folder") << 0 << int(Qt::Key_Down) << 3 << "3 D:\\Documents";
    QTest::newRow("control panel") << 0 << int(Qt::Key_Down) << 4 << "4 Панель управления";
    QTest::newRow("My Computer") << 2 << int(Qt::Key_Up) << 2 << "0 Мой компьютер";
    QTest::newRow("the entry already selected") << 2 << int(Qt::Key_Down) << 0 << "2 D:\\";
  }

  void pickWithKeys() {
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(QString, picked);
    Chooser c;
    QVERIFY(activate(c.window));
    c.box->SetItemIndex(start);
    QVERIFY(c.openList());
    for (int i = 0; i < presses; ++i) QTest::keyClick(c.box->view(), Qt::Key(key));
    QVERIFY(c.log.isEmpty());  // moving through the list picks nothing yet
    QTest::keyClick(c.box->view(), Qt::Key_Return);
    QCOMPARE(c.log, QStringList({"click " + picked, "change " + picked}));
    QVERIFY(!c.box->isVisible());
    QVERIFY(!c.box->view()->isVisible());
  }

  void pickWithMouse() {
    Chooser c;
    QVERIFY(activate(c.window));
    QVERIFY(c.openList());
    // As a user does, the mouse goes to the entry before clicking it.
    const QPoint documents = c.rowRect(3).center();
    QTest::mouseMove(c.box->view()->viewport(), documents);
    QTest::mouseClick(c.box->view()->viewport(), Qt::LeftButton, {}, documents);
    QCOMPARE(c.log, QStringList({"click 3 D:\\Documents", "change 3 D:\\Documents"}));
  }

  void programChangeFiresNothing() {
    Chooser c;
    QCOMPARE(c.selected(), "0 Мой компьютер");
    c.box->SetItemIndex(1);
    QCOMPARE(c.selected(), "1 C:\\");
    c.box->SetItemIndex(4);
    QCOMPARE(c.selected(), "4 Панель управления");
    QVERIFY(c.log.isEmpty());
  }

  // Each handler runs inside the error handler on its own: a failing Click
  // still lets Change run.
  void failingClickStillChanges() {
    Chooser c;
    c.box->OnClick = [] { throw std::runtime_error("broken handler"); };
    QVERIFY(activate(c.window));
    QVERIFY(c.openList());
    fixtures::BoxAnswerer boxes;
    QTest::keyClick(c.box->view(), Qt::Key_Down);
    QTest::keyClick(c.box->view(), Qt::Key_Return);
    QCOMPARE(boxes.texts, QStringList({"broken handler"}));
    QCOMPARE(c.log, QStringList({"change 1 C:\\"}));
  }

  void exitOnlyWhenFocusGoesToAnotherControl() {
    Chooser c;
    int exits = 0;
    c.box->OnExit = [&] { ++exits; };
    QVERIFY(activate(c.window));
    for (int opening : {1, 2}) {  // Qt hands the focus over differently the first time
      QVERIFY2(c.openList(), qPrintable(QString::number(opening)));
      QTest::keyClick(c.box->view(), Qt::Key_Escape);
      QTRY_VERIFY(!c.box->view()->isVisible());
      QCOMPARE(exits, 0);
      QVERIFY(c.box->hasFocus());
    }
    QWidget elsewhere;  // another window taking over, as when the user switches windows
    elsewhere.show();
    QVERIFY(activate(elsewhere));
    QVERIFY(activate(c.window));
    QCOMPARE(exits, 0);
    QVERIFY(c.box->hasFocus());

    QTest::mouseClick(c.other, Qt::LeftButton);
    QVERIFY(c.other->hasFocus());
    QCOMPARE(exits, 1);
    c.box->setFocus();
    QTest::keyClick(c.box, Qt::Key_Tab);
    QVERIFY(c.other->hasFocus());
    QCOMPARE(exits, 2);
    QVERIFY(c.log.isEmpty());
  }

  void eightRowsDropDown() {
    useDrives("C=<tmp>/c;D=<tmp>/home;E=/;F=/;G=/;H=/;I=/;J=/;K=/;L=/");
    Chooser c;
    QCOMPARE(c.box->count(), 13);
    QVERIFY(activate(c.window));
    QVERIFY(c.openList());
    const int height = c.box->view()->viewport()->height();
    int shown = 0;
    for (int row = 0; row < c.box->count(); ++row)
      if (c.rowRect(row).top() >= 0 && c.rowRect(row).bottom() < height) ++shown;
    QCOMPARE(shown, 8);
  }

  // Every entry has an icon, one for each kind: the two drives share theirs.
  void iconsByKind() {
    Chooser c;
    QCOMPARE(c.box->count(), 5);
    QList<QImage> images;
    for (int i = 0; i < c.box->count(); ++i) {
      QVERIFY2(!c.box->itemIcon(i).isNull(), qPrintable(c.box->itemText(i)));
      images << c.box->itemIcon(i).pixmap(16).toImage();
    }
    QCOMPARE(images[1], images[2]);
    const QList<QImage> kinds{images[0], images[1], images[3], images[4]};
    for (int a = 0; a < kinds.size(); ++a)
      for (int b = a + 1; b < kinds.size(); ++b) QVERIFY(kinds[a] != kinds[b]);
  }

  // A camera card is a drive of its own kind, named by its folder; volumes plugged in or
  // taken out while the chooser is hidden come and go when it is shown again, and the
  // entry picked before stays picked.
  void removableVolumesComeAndGo() {
    qunsetenv("QUILLORA_DRIVES");
    writeMountInfo("300 22 8:17 / /media/<u>/EOS\\040DIGITAL rw - vfat /dev/sdb1 rw\n");
    Chooser c;
    const QStringList drives{"Мой компьютер", "Локальный диск (C:)", "Локальный диск (D:)"};
    const QStringList folders{"Мои документы", "Панель управления"};
    QCOMPARE(texts(c.box), drives + QStringList{"EOS DIGITAL (E:)"} + folders);
    c.box->SetItemIndex(3);
    QCOMPARE(c.box->Path(), std::string("E:\\"));
    const QImage card = c.box->itemIcon(3).pixmap(16).toImage();
    QVERIFY(!card.isNull());
    QVERIFY(card != c.box->itemIcon(1).pixmap(16).toImage());  // not a hard disk's

    QVERIFY(c.openList());
    QTest::keyClick(c.box->view(), Qt::Key_Up);
    QTest::keyClick(c.box->view(), Qt::Key_Return);  // D:, and the chooser hides
    QTRY_VERIFY(!c.box->isVisible());
    writeMountInfo("301 22 8:33 / /media/<u>/STICK rw - vfat /dev/sdc1 rw\n"
                   "300 22 8:17 / /run/media/<u>/CARD rw - vfat /dev/sdb1 rw\n");
    QCOMPARE(texts(c.box), drives + QStringList{"EOS DIGITAL (E:)"} + folders);  // until shown
    c.box->show();
    QCOMPARE(texts(c.box), drives + QStringList({"STICK (E:)", "CARD (F:)"}) + folders);
    QCOMPARE(c.box->Path(), std::string("D:\\"));
    QCOMPARE(c.box->itemIcon(4).pixmap(16).toImage(), card);
    c.box->hide();
    writeMountInfo({});
    c.box->show();
    QCOMPARE(texts(c.box), drives + folders);
    QCOMPARE(c.box->Path(), std::string("D:\\"));
    QCOMPARE(c.log, QStringList({"click 2 D:\\", "change 2 D:\\"}));
  }
};

QUILLORA_TEST_MAIN(TestShellComboBox)
#include "test_shellcombobox.moc"

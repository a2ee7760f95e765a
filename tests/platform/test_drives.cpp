// The drive table and the mapping between drive-form and host paths.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "drives.h"
#include "guarded.h"

namespace {

// The table as "C=/;D=/home/user", for comparing in one line.
QByteArray describeTable() {
  QByteArrayList items;
  for (const auto& drive : platform::DriveTable())
    items << QByteArray(1, drive.Letter) + '=' + QByteArray::fromStdString(drive.HostRoot);
  return items.join(';');
}

QByteArray hostOrNothing(const std::optional<std::string>& path) {
  return path ? QByteArray::fromStdString(*path) : QByteArray("<none>");
}

// Restores the working folder that a test changes.
struct RestoreWorkingFolder {
  ~RestoreWorkingFolder() { QDir::setCurrent(saved); }
  QString saved = QDir::currentPath();
};

}  // namespace

class TestDrives : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir temp_;
  QByteArray root_;  // the temporary folder as a host path

  void useDrives(const QByteArray& table) {
    qputenv("QUILLORA_DRIVES", QByteArray(table).replace("<tmp>", root_));
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(temp_.isValid());
    root_ = QFile::encodeName(temp_.path());
    QDir dir(temp_.path());
    for (const char* folder : {"d/Photos/2005", "d/Mixed/case", "d/Mixed/Case", "dd", "outside/x"})
      QVERIFY(dir.mkpath(QString::fromLatin1(folder)));
    QFile cat(temp_.filePath(QStringLiteral("d/Photos/Cat.jpg")));
    QVERIFY(cat.open(QIODevice::WriteOnly));
  }

  void cleanup() { qunsetenv("QUILLORA_DRIVES"); }

  void table_data() {
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("table");
    QTest::newRow("two drives") << QByteArray("D=/srv/photos;E=/media/usb")
                                << QByteArray("D=/srv/photos;E=/media/usb");
    QTest::newRow("letter upper-cased, slash dropped")
        << QByteArray("d=/srv/photos/") << QByteArray("D=/srv/photos");
    QTest::newRow("host root") << QByteArray("C=/") << QByteArray("C=/");
    QTest::newRow("sorted by letter") << QByteArray("E=/e;C=/c") << QByteArray("C=/c;E=/e");
    QTest::newRow("later entry wins") << QByteArray("D=/a;D=/b") << QByteArray("D=/b");
    QTest::newRow("dots resolved")
        << QByteArray("D=/srv/./photos/../pics//") << QByteArray("D=/srv/pics");
    QTest::newRow("malformed entries skipped")
        << QByteArray("D=relative;=/x;EE=/x;1=/x;;F=/f") << QByteArray("F=/f");
  }

  // Each row sets another value, so this also shows the table is read anew.
  void table() {
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, table);
    qputenv("QUILLORA_DRIVES", variable);
    QCOMPARE(describeTable(), table);
  }

  void defaultTable() {
    const QByteArray home = QDir::cleanPath(qEnvironmentVariable("HOME")).toLocal8Bit();
    QCOMPARE(describeTable(), "C=/;D=" + home);
    qputenv("QUILLORA_DRIVES", "");
    QCOMPARE(describeTable(), "C=/;D=" + home);
    QCOMPARE(hostOrNothing(platform::FromHostPath("/")), QByteArray("C:\\"));
    QCOMPARE(hostOrNothing(platform::FromHostPath((home + "/Photos").toStdString())),
             QByteArray("D:\\Photos"));
  }

  void toHostPath_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("host");  // <tmp> is the temporary folder
    QTest::newRow("root") << QByteArray(R"(D:\)") << QByteArray("<tmp>/d");
    QTest::newRow("drive alone") << QByteArray("d:") << QByteArray("<tmp>/d");
    QTest::newRow("go up") << QByteArray(R"(D:\Photos\2005\..\)") << QByteArray("<tmp>/d/Photos");
    QTest::newRow("dots stay on the drive")
        << QByteArray(R"(D:\..\..\.\Photos)") << QByteArray("<tmp>/d/Photos");
    QTest::newRow("case ignored") << QByteArray(R"(D:\photos\CAT.JPG)")
                                  << QByteArray("<tmp>/d/Photos/Cat.jpg");
    QTest::newRow("slashes") << QByteArray("D:/Photos//Cat.jpg")
                             << QByteArray("<tmp>/d/Photos/Cat.jpg");
    QTest::newRow("exact name wins, lower")
        << QByteArray(R"(D:\Mixed\case)") << QByteArray("<tmp>/d/Mixed/case");
    QTest::newRow("exact name wins, capital")
        << QByteArray(R"(D:\Mixed\Case)") << QByteArray("<tmp>/d/Mixed/Case");
    QTest::newRow("no exact name: smallest bytes")
        << QByteArray(R"(D:\MIXED\CASE)") << QByteArray("<tmp>/d/Mixed/Case");
    QTest::newRow("missing kept as written") << QByteArray(R"(D:\photos\Missing\Deeper.jpg)")
                                             << QByteArray("<tmp>/d/Photos/Missing/Deeper.jpg");
    QTest::newRow("dots before looking")
        << QByteArray(R"(D:\Missing\..\PHOTOS)") << QByteArray("<tmp>/d/Photos");
    QTest::newRow("wildcards are plain characters")
        << QByteArray(R"(D:\Photos\*.jpg)") << QByteArray("<tmp>/d/Photos/*.jpg");
    QTest::newRow("drive not in the table") << QByteArray(R"(Q:\Photos)") << QByteArray("<none>");
    QTest::newRow("NUL byte") << QByteArray("D:\\Pho\0tos", 10) << QByteArray("<none>");
  }

  void toHostPath() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, host);
    useDrives("D=<tmp>/d");
    QCOMPARE(hostOrNothing(platform::ToHostPath(path.toStdString())), host.replace("<tmp>", root_));
  }

  void relativePath_data() {
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("driveRoot");
    QTest::newRow("name") << QStringLiteral("d/Photos") << QByteArray("cat.jpg")
                          << QByteArray("<tmp>/d/Photos/Cat.jpg") << false;
    QTest::newRow("empty is the working folder")
        << QStringLiteral("d/Photos") << QByteArray() << QByteArray("<tmp>/d/Photos") << false;
    QTest::newRow("up to the drive root only")
        << QStringLiteral("d/Photos/2005") << QByteArray(R"(..\..\..\..)") << QByteArray("<tmp>/d")
        << true;
    QTest::newRow("rooted: the working drive's root")
        << QStringLiteral("d/Photos/2005") << QByteArray(R"(\mixed)") << QByteArray("<tmp>/d/Mixed")
        << false;
    // A drive without a backslash after its colon is the working folder on that drive.
    QTest::newRow("drive and name, working folder on it")
        << QStringLiteral("d/Photos") << QByteArray("d:CAT.JPG")
        << QByteArray("<tmp>/d/Photos/Cat.jpg") << false;
    QTest::newRow("drive alone, working folder on it")
        << QStringLiteral("d/Photos") << QByteArray("D:") << QByteArray("<tmp>/d/Photos") << false;
    QTest::newRow("drive and dots, working folder on it")
        << QStringLiteral("d/Photos/2005") << QByteArray(R"(D:..\..\..)") << QByteArray("<tmp>/d")
        << true;
    QTest::newRow("drive and backslash: its root")
        << QStringLiteral("d/Photos") << QByteArray(R"(D:\Mixed)") << QByteArray("<tmp>/d/Mixed")
        << false;
    QTest::newRow("drive and name, working folder elsewhere")
        << QStringLiteral("outside/x") << QByteArray("D:Mixed") << QByteArray("<tmp>/d/Mixed")
        << false;
    QTest::newRow("drive and name, working folder on another drive")
        << QStringLiteral("d/Photos/2005") << QByteArray("E:x") << QByteArray("<tmp>/e/x") << false;
  }

  void relativePath() {
    QFETCH(QString, workingFolder);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, host);
    QFETCH(bool, driveRoot);
    useDrives("D=<tmp>/d;E=<tmp>/e");
    RestoreWorkingFolder restore;
    QVERIFY(QDir::setCurrent(temp_.filePath(workingFolder)));
    const auto resolved = platform::ResolveHostPath(path.toStdString());
    QVERIFY(resolved);
    QCOMPARE(QByteArray::fromStdString(resolved->Path), host.replace("<tmp>", root_));
    QCOMPARE(resolved->DriveRoot, driveRoot);
  }

  // Outside every drive, only the host root bounds a relative path.
  void relativePathOutsideDrives() {
    useDrives("D=<tmp>/d");
    RestoreWorkingFolder restore;
    QVERIFY(QDir::setCurrent(temp_.filePath(QStringLiteral("outside/x"))));
    const auto up = platform::ResolveHostPath("..");
    QVERIFY(up);
    QCOMPARE(QByteArray::fromStdString(up->Path), root_ + "/outside");
    QVERIFY(!up->DriveRoot);
    const auto top = platform::ResolveHostPath(QByteArray("..\\").repeated(64).toStdString());
    QVERIFY(top);
    QCOMPARE(top->Path, "/");
    QVERIFY(top->DriveRoot);
  }

  void fromHostPath_data() {
    QTest::addColumn<QByteArray>("host");  // <tmp> is the temporary folder
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("root") << QByteArray("<tmp>/d") << QByteArray(R"(D:\)");
    QTest::newRow("root with slash") << QByteArray("<tmp>/d/") << QByteArray(R"(D:\)");
    QTest::newRow("folder") << QByteArray("<tmp>/d/Mixed/case") << QByteArray(R"(D:\Mixed\case)");
    QTest::newRow("file") << QByteArray("<tmp>/d/Photos/../Mixed/x.jpg")
                          << QByteArray(R"(D:\Mixed\x.jpg)");
    QTest::newRow("deepest root wins")
        << QByteArray("<tmp>/d/Photos/2005") << QByteArray(R"(G:\2005)");
    QTest::newRow("deeper drive's root") << QByteArray("<tmp>/d/Photos") << QByteArray(R"(G:\)");
    QTest::newRow("whole names only") << QByteArray("<tmp>/dd/x") << QByteArray(R"(H:\x)");
    QTest::newRow("under no drive") << QByteArray("<tmp>/ddx") << QByteArray("<none>");
    QTest::newRow("host root") << QByteArray("/") << QByteArray("<none>");
  }

  void fromHostPath() {
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, path);
    useDrives("D=<tmp>/d;G=<tmp>/d/Photos;H=<tmp>/dd");
    QCOMPARE(hostOrNothing(platform::FromHostPath(host.replace("<tmp>", root_).toStdString())),
             path);
  }
};

QUILLORA_GUILESS_TEST_MAIN(TestDrives)
#include "test_drives.moc"

// The entries of My Computer: their order, names and paths, and where the
// document folders are found, over drives and a home folder made for each case.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures.h"
#include "guarded.h"
#include "shellnamespace.h"

namespace {

// Each entry as "name=path", for comparing a whole list at once.
QStringList describe(const std::vector<platform::ShellEntry>& entries) {
  QStringList lines;
  for (const auto& entry : entries)
    lines << QString::fromStdString(entry.DisplayName) + u'=' + QString::fromStdString(entry.Path);
  return lines;
}

QStringList folderEntries(const std::vector<platform::ShellEntry>& entries) {
  std::vector<platform::ShellEntry> folders;
  for (const auto& entry : entries)
    if (entry.Kind == platform::ShellKind::Folder) folders.push_back(entry);
  return describe(folders);
}

}  // namespace

class TestShellNamespace : public QObject {
  Q_OBJECT

 private:
  std::optional<QTemporaryDir> temp_;
  const QByteArray savedHome_ = qgetenv("HOME");

  // <tmp> is the case's temporary folder; HOME is <tmp>/home.
  QByteArray inTemp(QByteArray text) const {
    return text.replace("<tmp>", QFile::encodeName(temp_->path()));
  }
  // Names ending in "/" are made as folders, the others as empty files.
  void make(const QStringList& names) {
    for (const QString& name : names) {
      if (name.endsWith(u'/'))
        QVERIFY(QDir(temp_->path()).mkpath(name));
      else
        fixtures::writeFile(temp_->filePath(name), {});
    }
  }

 private Q_SLOTS:
  void init() {
    temp_.emplace();
    QVERIFY(temp_->isValid());
    QVERIFY(QDir(temp_->path()).mkdir(QStringLiteral("home")));
    qputenv("HOME", inTemp("<tmp>/home"));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_PUBLICSHARE_DIR"})
      qunsetenv(name);
  }

  void cleanup() {
    qputenv("HOME", savedHome_);
    qunsetenv("QUILLORA_DRIVES");
    temp_.reset();
  }

  void entriesInOrder() {
    make({"home/Documents/", "home/Public/"});
    qputenv("QUILLORA_DRIVES", inTemp("E=<tmp>;D=<tmp>/home"));
    const auto entries = platform::MyComputerEntries();
    QCOMPARE(describe(entries), QStringList({
                                    "Мой компьютер=Мой компьютер",
                                    "Локальный диск (D:)=D:\\",
                                    "Локальный диск (E:)=E:\\",
                                    "Мои документы=D:\\Documents",
                                    "Общие документы=D:\\Public",
                                    "Панель управления=Панель управления",
                                }));
    using K = platform::ShellKind;
    QList<K> kinds;
    for (const auto& entry : entries) kinds << entry.Kind;
    QCOMPARE(kinds,
             QList<K>({K::Computer, K::Drive, K::Drive, K::Folder, K::Folder, K::ControlPanel}));
  }

  // Without documents folders the drives are followed by the control panel alone.
  void noFolders() {
    qputenv("QUILLORA_DRIVES", inTemp("C=<tmp>"));
    QCOMPARE(describe(platform::MyComputerEntries()),
             QStringList({"Мой компьютер=Мой компьютер", "Локальный диск (C:)=C:\\",
                          "Панель управления=Панель управления"}));
  }

  void documentFolders_data() {
    QTest::addColumn<QStringList>("made");      // under <tmp>
    QTest::addColumn<QByteArray>("drives");     // QUILLORA_DRIVES
    QTest::addColumn<QByteArray>("variables");  // NAME=value;... set in the environment
    QTest::addColumn<QByteArray>("userDirs");   // $XDG_CONFIG_HOME/user-dirs.dirs, if any
    QTest::addColumn<QStringList>("expected");

    const QByteArray drives = "C=<tmp>;D=<tmp>/home";
    QTest::newRow("~/Documents") << QStringList{"home/Documents/"} << drives << QByteArray()
                                 << QByteArray() << QStringList{"Мои документы=D:\\Documents"};
    QTest::newRow("~/Documents missing")
        << QStringList{} << drives << QByteArray() << QByteArray() << QStringList{};
    QTest::newRow("a file named Documents")
        << QStringList{"home/Documents"} << drives << QByteArray() << QByteArray() << QStringList{};
    QTest::newRow("variable before user-dirs.dirs")
        << QStringList{"home/Documents/", "home/Set/", "home/Listed/"} << drives
        << QByteArray("XDG_DOCUMENTS_DIR=<tmp>/home/Set")
        << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Listed\"\n")
        << QStringList{"Мои документы=D:\\Set"};
    QTest::newRow("user-dirs.dirs before ~/Documents")
        << QStringList{"home/Documents/", "home/Документы/"} << drives << QByteArray()
        << QByteArray("# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n")
        << QStringList{"Мои документы=D:\\Документы"};
    QTest::newRow("user-dirs.dirs: absolute, escaped, last line wins")
        << QStringList{"home/Documents/", "other/My \"Docs\" $x/"} << drives << QByteArray()
        << QByteArray(
               "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
               "  XDG_DOCUMENTS_DIR = \"<tmp>/other/My \\\"Docs\\\" \\$x\"\n")
        << QStringList{"Мои документы=C:\\other\\My \"Docs\" $x"};
    QTest::newRow("user-dirs.dirs: lines not in its form are passed over")
        << QStringList{"home/Documents/", "home/Other/"} << drives << QByteArray()
        << QByteArray(
               "XDG_DOCUMENTS_DIR=$HOME/Other\nXDG_DOCUMENTS_DIR=\"Other\"\n"
               "XDG_DOCUMENTS_DIRS=\"$HOME/Other\"\nXDG_DOCUMENTS_DIR=\"$HOMEOther\"\n")
        << QStringList{"Мои документы=D:\\Documents"};
    QTest::newRow("user-dirs.dirs under XDG_CONFIG_HOME")
        << QStringList{"home/Documents/", "home/Elsewhere/"} << drives
        << QByteArray("XDG_CONFIG_HOME=<tmp>/config")
        << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n")
        << QStringList{"Мои документы=D:\\Elsewhere"};
    QTest::newRow("configured folder missing: no fallback to ~/Documents")
        << QStringList{"home/Documents/"} << drives << QByteArray()
        << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n") << QStringList{};
    QTest::newRow("outside every drive")
        << QStringList{"home/Documents/", "drive/"} << QByteArray("E=<tmp>/drive") << QByteArray()
        << QByteArray() << QStringList{};
    QTest::newRow("a drive's root keeps its backslash")
        << QStringList{"home/Documents/"} << QByteArray("E=<tmp>/home/Documents") << QByteArray()
        << QByteArray() << QStringList{"Мои документы=E:\\"};
    QTest::newRow("shared from the variable")
        << QStringList{"home/Public/", "shared/"} << drives
        << QByteArray("XDG_PUBLICSHARE_DIR=<tmp>/shared") << QByteArray()
        << QStringList{"Общие документы=C:\\shared"};
    QTest::newRow("shared ~/Public after documents")
        << QStringList{"home/Documents/", "home/Public/"} << drives << QByteArray() << QByteArray()
        << QStringList{"Мои документы=D:\\Documents", "Общие документы=D:\\Public"};
    QTest::newRow("shared turned off: home itself")
        << QStringList{"home/Public/"} << drives << QByteArray()
        << QByteArray("XDG_PUBLICSHARE_DIR=\"$HOME/\"\n") << QStringList{};
    QTest::newRow("documents may be home itself")
        << QStringList{} << drives << QByteArray() << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME\"\n")
        << QStringList{"Мои документы=D:\\"};
  }

  void documentFolders() {
    QFETCH(QStringList, made);
    QFETCH(QByteArray, drives);
    QFETCH(QByteArray, variables);
    QFETCH(QByteArray, userDirs);
    QFETCH(QStringList, expected);
    make(made);
    qputenv("QUILLORA_DRIVES", inTemp(drives));
    for (const QByteArray& variable : inTemp(variables).split(';')) {
      const int equals = variable.indexOf('=');
      if (equals > 0) qputenv(variable.left(equals).constData(), variable.mid(equals + 1));
    }
    const QByteArray config = qEnvironmentVariableIsSet("XDG_CONFIG_HOME")
                                  ? qgetenv("XDG_CONFIG_HOME")
                                  : inTemp("<tmp>/home/.config");
    if (!userDirs.isEmpty()) {
      QVERIFY(QDir().mkpath(QFile::decodeName(config)));
      fixtures::writeFile(QFile::decodeName(config + "/user-dirs.dirs"), inTemp(userDirs));
    }
    QCOMPARE(folderEntries(platform::MyComputerEntries()), expected);
  }
};

QUILLORA_GUILESS_TEST_MAIN(TestShellNamespace)
#include "test_shellnamespace.moc"

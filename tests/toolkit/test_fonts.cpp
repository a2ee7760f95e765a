// The designed font families and the installed families they are drawn with.
#include "boxes.h"
#include "fonts.h"

#include <fontconfig/fontconfig.h>

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Set in a run of this program under a font configuration of the test's own.
constexpr char kOwnConfiguration[] = "TEST_FONTS_OWN_CONFIGURATION";

// The folders that hold the installed files of a family, as fontconfig finds them.
QStringList foldersOf(const QString& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  QSet<QString> folders;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
      folders.insert(QFileInfo(QFile::decodeName(reinterpret_cast<const char*>(file))).path());
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  QStringList sorted(folders.begin(), folders.end());
  sorted.sort();
  return sorted;
}

}  // namespace

class TestFonts : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void standIns_data() {
    QTest::addColumn<QString>("designed");
    QTest::addColumn<QString>("installed");
    // A family whose folders alone make the row's font configuration; empty: the system's.
    QTest::addColumn<QString>("only");
    QTest::newRow("the windows' font") << "MS Sans Serif" << "Liberation Sans" << QString();
    QTest::newRow("the About window's product name")
        << "Verdana" << "DejaVu Sans" << QString();
    QTest::newRow("the About window's font")
        << "Franklin Gothic Medium" << "Liberation Sans Narrow" << QString();
    QTest::newRow("an installed family stays")
        << "DejaVu Sans Mono" << "DejaVu Sans Mono" << QString();
    QTest::newRow("a family the layouts do not name stays") << "Tahoma" << "Tahoma" << QString();
    // The URW fonts come in two formats from two foundries, so Qt lists the family only
    // under names such as "Nimbus Sans Narrow [urw]".
    QTest::newRow("the windows' font, only the second stand-in installed")
        << "MS Sans Serif" << "Nimbus Sans" << "Nimbus Sans";
    QTest::newRow("the About window's font, only the second stand-in installed")
        << "Franklin Gothic Medium" << "Nimbus Sans Narrow" << "Nimbus Sans Narrow";
  }
  void standIns() {
    QFETCH(QString, designed);
    QFETCH(QString, installed);
    QFETCH(QString, only);
    if (!only.isEmpty() && !qEnvironmentVariableIsSet(kOwnConfiguration)) {
      runUnderOwnConfiguration(only);
      return;
    }
    QCOMPARE(tk::InstalledFamily(designed), installed);
    if (!QFontDatabase::hasFamily(installed)) return;
    // Drawn with that very family, not with one fontconfig puts in its place (from
    // whichever foundry).
    QFont font(tk::InstalledFamily(designed));
    font.setPixelSize(11);
    QCOMPARE(QFontInfo(font).family().section(QStringLiteral(" ["), 0, 0), installed);
  }

 private:
  // The font configuration is read once a process, so the row runs in a run of this
  // program of its own, under a configuration that lists only the family's folders.
  void runUnderOwnConfiguration(const QString& family) {
    const QStringList folders = foldersOf(family);
    QVERIFY2(!folders.isEmpty(), qPrintable(family + " is not installed (scripts/deps installs it)"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString conf = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<fontconfig>\n");
    for (const QString& folder : folders) conf += "  <dir>" + folder.toHtmlEscaped() + "</dir>\n";
    conf += "  <cachedir>" + dir.filePath(QStringLiteral("cache")).toHtmlEscaped() +
            "</cachedir>\n</fontconfig>\n";
    QFile file(dir.filePath(QStringLiteral("fonts.conf")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(conf.toUtf8()) == conf.toUtf8().size());
    file.close();

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), file.fileName());
    env.insert(QString::fromLatin1(kOwnConfiguration), QStringLiteral("1"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("standIns:") + QString::fromUtf8(QTest::currentDataTag())});
    QVERIFY(run.waitForFinished(-1));
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             run.readAll().constData());
  }
};

QUILLORA_TEST_MAIN(TestFonts)
#include "test_fonts.moc"

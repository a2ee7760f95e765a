// The designed font families and the installed families they are drawn with.
#include "boxes.h"
#include "fonts.h"

#include <QFontDatabase>
#include <QFontInfo>

class TestFonts : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void standIns_data() {
    QTest::addColumn<QString>("designed");
    QTest::addColumn<QString>("installed");
    QTest::newRow("the windows' font") << "MS Sans Serif" << "Liberation Sans";
    QTest::newRow("the About window's product name") << "Verdana" << "DejaVu Sans";
    QTest::newRow("the About window's font") << "Franklin Gothic Medium" << "Liberation Sans Narrow";
    QTest::newRow("an installed family stays") << "DejaVu Sans Mono" << "DejaVu Sans Mono";
    QTest::newRow("a family the layouts do not name stays") << "Tahoma" << "Tahoma";
  }
  void standIns() {
    QFETCH(QString, designed);
    QFETCH(QString, installed);
    QCOMPARE(tk::InstalledFamily(designed), installed);
    if (!QFontDatabase::hasFamily(installed)) return;
    // Drawn with that very family, not with one fontconfig puts in its place.
    QFont font(tk::InstalledFamily(designed));
    font.setPixelSize(11);
    QCOMPARE(QFontInfo(font).family(), installed);
  }
};

QUILLORA_TEST_MAIN(TestFonts)
#include "test_fonts.moc"

#include "fonts.h"

#include <QFontDatabase>
#include <QHash>

namespace tk {

namespace {

// Stand-ins in order of preference, chosen by measuring the layouts' captions at the
// designed pixel heights: the first comes closest to the designed widths without any
// caption running into a neighbour (Liberation Sans keeps the strip over the folder
// list at 156 of its 157 pixels, the DejaVu families go past it).
struct StandIns {
  const char* designed;
  std::initializer_list<const char*> installed;
};
constexpr StandIns Table[] = {
    {"MS Sans Serif", {"Liberation Sans", "Nimbus Sans"}},
    {"Verdana", {"DejaVu Sans"}},
    {"Franklin Gothic Medium", {"Liberation Sans Narrow", "Nimbus Sans Narrow"}},
};

QHash<QString, QString> MapFamilies() {
  const QStringList families = QFontDatabase::families();
  QHash<QString, QString> map;
  for (const StandIns& row : Table) {
    for (const char* name : row.installed) {
      const QString family = QLatin1String(name);
      if (families.contains(family)) {
        map.insert(QLatin1String(row.designed), family);
        break;
      }
    }
  }
  return map;
}

}  // namespace

QString InstalledFamily(const QString& designed) {
  static const QHash<QString, QString> map = MapFamilies();
  return map.value(designed, designed);
}

}  // namespace tk

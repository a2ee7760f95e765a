#include "fonts.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QHash>
#include <future>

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

// Qt's font database reads fontconfig's current configuration, which FcInit() loads once
// for the process.
std::future<void>& configurationRead() {
  static std::future<void> read;
  return read;
}

QHash<QString, QString> MapFamilies() {
  FinishFontConfiguration();
  QHash<QString, QString> map;
  for (const StandIns& row : Table) {
    for (const char* name : row.installed) {
      const QString family = QLatin1String(name);
      // Not families().contains(): a family that two foundries install is listed only
      // under foundry-qualified names ("Nimbus Sans Narrow [urw]").
      if (QFontDatabase::hasFamily(family)) {
        map.insert(QLatin1String(row.designed), family);
        break;
      }
    }
  }
  return map;
}

}  // namespace

void ReadFontConfigurationAhead() {
  configurationRead() = std::async(std::launch::async, [] { FcInit(); });
}

void FinishFontConfiguration() {
  if (configurationRead().valid()) configurationRead().get();
}

QString InstalledFamily(const QString& designed) {
  static const QHash<QString, QString> map = MapFamilies();
  return map.value(designed, designed);
}

}  // namespace tk
